/*
 * Builds stored ZIP archives by hand and reads back the names and flags of both headers, so a test
 * controls each byte. raw_zip appends the local headers to the output while it gathers the central
 * records beside them, then closes with the end record. stored_names goes the other way, from the
 * end record to the central records and from each of those to its local header.
 * names_read_by_python needs the archive on disk, and in_each_locale relies on ScopedLocale to put
 * the locale back between runs.
 */
#include "fakes/zip_names.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <memory>

namespace fakes {

namespace {

std::uint32_t crc32_of(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the polynomial
    // is mixed in without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The casts keep a byte of 0x80 or more from being sign-extended into the high bits. Nothing is
// checked here: the caller must know that `at + 1` is inside the text.
std::uint32_t get16(const std::string& in, std::size_t at) {
  return static_cast<unsigned char>(in[at]) | static_cast<unsigned char>(in[at + 1]) << 8;
}

std::uint32_t get32(const std::string& in, std::size_t at) {
  return get16(in, at) | get16(in, at + 2) << 16;
}

}  // namespace

std::string raw_zip(const std::vector<RawZipEntry>& entries) {
  std::string out;
  std::string central;
  for (const auto& entry : entries) {
    // Taken before the header is written, so it is the position of this entry's local header: 0
    // for the first.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32_of(entry.content);
    const auto size = static_cast<std::uint32_t>(entry.content.size());
    const auto name_size = static_cast<std::uint32_t>(entry.name.size());
    put32(out, 0x04034b50);
    // Method 0 is stored, which is why both sizes below are the same. The DOS date 0x21 is 1
    // January 1980: day 1, month 1 (1 << 5), year 0.
    for (std::uint32_t v : {20u, std::uint32_t{entry.flags}, 0u, 0u, 0x21u}) put16(out, v);
    for (std::uint32_t v : {crc, size, size}) put32(out, v);
    put16(out, name_size);
    put16(out, 0);
    out += entry.name + entry.content;

    put32(central, 0x02014b50);
    for (std::uint32_t v : {0x031Eu, 20u, std::uint32_t{entry.flags}, 0u, 0u, 0x21u})
      put16(central, v);
    for (std::uint32_t v : {crc, size, size}) put32(central, v);
    for (std::uint32_t v : {name_size, 0u, 0u, 0u, 0u}) put16(central, v);
    // The Unix mode of a plain file sits in the high half; the 3 in the high byte of 0x031E says
    // the attributes are Unix ones.
    put32(central, 0100644u << 16);
    put32(central, offset);
    central += entry.name;
  }
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  const auto count = static_cast<std::uint32_t>(entries.size());
  out += central;
  put32(out, 0x06054b50);
  for (std::uint32_t v : {0u, 0u, count, count}) put16(out, v);
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_offset);
  put16(out, 0);
  return out;
}

std::vector<StoredName> stored_names(const std::string& archive) {
  // The end record without a comment closes the archives these tests make.
  if (archive.size() < 22 || get32(archive, archive.size() - 22) != 0x06054b50) return {};
  const std::size_t end = archive.size() - 22;
  const std::uint32_t count = get16(archive, end + 10);
  std::size_t at = get32(archive, end + 16);
  std::vector<StoredName> names;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (at + 46 > archive.size() || get32(archive, at) != 0x02014b50) return {};
    const std::uint32_t name_size = get16(archive, at + 28);
    const std::uint32_t skip = get16(archive, at + 30) + get16(archive, at + 32);
    const std::uint32_t local = get32(archive, at + 42);
    if (local + 30 > archive.size() || get32(archive, local) != 0x04034b50) return {};
    names.push_back({archive.substr(at + 46, name_size),
                     static_cast<std::uint16_t>(get16(archive, local + 6)),
                     static_cast<std::uint16_t>(get16(archive, at + 8))});
    // A record is 46 fixed bytes, then the name, the extra field and the comment.
    at += 46 + name_size + skip;
  }
  return names;
}

std::vector<std::string> names_read_by_python(const std::filesystem::path& archive) {
  const std::string command =
      "PYTHONIOENCODING=utf-8 python3 -c 'import sys, zipfile\n"
      "for n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)' '" +
      archive.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::vector<std::string> names;
  if (!pipe) return names;
  std::string line;
  for (int c; (c = std::fgetc(pipe.get())) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    names.push_back(line);
    line.clear();
  }
  return names;
}

ScopedLocale::ScopedLocale(const std::string& name) {
  // A null name only asks. The answer is copied because the next setlocale may overwrite it.
  const char* current = std::setlocale(LC_ALL, nullptr);
  previous_ = current ? current : "C";
  applied_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
}

ScopedLocale::~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

void in_each_locale(const std::function<void(const std::string& locale)>& body) {
  for (const std::string locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE("locale " + locale);
    const ScopedLocale scoped(locale);
    if (!scoped.applied()) {
      ADD_FAILURE() << "the locale " << locale << " cannot be set";
      continue;
    }
    body(locale);
  }
}

}  // namespace fakes
