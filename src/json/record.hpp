#pragma once
// Record mapping: a record lists its fields once (key, member, presence) in a static
// `json_fields()`; one generic reader and one writer use that list.
//
//   struct ManifestVersion {
//     std::string id;
//     static constexpr std::string_view json_name = "ManifestVersion";
//     static constexpr auto json_fields() { return std::tuple{json::field("id",
//     &ManifestVersion::id)}; }
//   };
//
// Presence: `std::optional` members are optional (absent or null: no value); `json::defaulted`
// members keep their initializer when the key is absent; every other member is required.
//
// A record is filled as its text is read (json/reader.hpp): reading costs what the records hold
// and no document of the whole text is built first.
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "infra/try.hpp"
#include "json/reader.hpp"

namespace json {

using Document = nlohmann::ordered_json;  // writer side: keeps declaration order

enum class Presence : std::uint8_t { required, optional, defaulted };
enum class WriteNone : std::uint8_t { as_null, omit };

template <class Owner, class M>
struct Field {
  std::string_view key;
  M Owner::*member;
  Presence presence;
  WriteNone none = WriteNone::as_null;
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class Owner, class M>
constexpr Field<Owner, M> field(std::string_view key, M Owner::*member) {
  return {key, member, is_optional<M>::value ? Presence::optional : Presence::required};
}
template <class Owner, class M>
constexpr Field<Owner, M> defaulted(std::string_view key, M Owner::*member) {
  return {key, member, Presence::defaulted};
}
// An optional field that the writer leaves out when it has no value.
template <class Owner, class M>
constexpr Field<Owner, M> omitted_if_none(std::string_view key, M Owner::*member) {
  return {key, member, Presence::optional, WriteNone::omit};
}

template <class T>
concept Record = requires {
  T::json_name;
  T::json_fields();
};

// Text of a found value in the reader's messages: "string \"x\"", "integer `5`" ...
std::string describe(const Scalar& s);
std::string format_float(double d);
// The next value is not what `expected` names: a list or an object where it begins, any other
// value once read, at its end.
[[noreturn]] void invalid_type(Reader& r, std::string_view expected);
// The scalar just read (it ends where the reader stands) is not what `expected` names.
[[noreturn]] void invalid_type(const Scalar& s, const Reader& r, std::string_view expected);
[[noreturn]] void invalid_value(const Reader& r, std::string found, std::string_view expected);

// Codec<T>: read(reader, out) of the next value, write(value) -> Document, expected() -> text.
template <class T, class = void>
struct Codec;

template <>
struct Codec<std::string> {
  static std::string_view expected() { return "a string"; }
  static void read(Reader& r, std::string& out) {
    if (r.peek() != Next::string) invalid_type(r, expected());
    out = r.string();
  }
  static Document write(const std::string& v) { return v; }
};

template <>
struct Codec<bool> {
  static std::string_view expected() { return "a boolean"; }
  static void read(Reader& r, bool& out) {
    if (r.peek() != Next::boolean) invalid_type(r, expected());
    out = r.scalar().boolean;
  }
  static Document write(bool v) { return v; }
};

template <class T>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<T, std::uint8_t>)
    return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>)
    return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>)
    return "u64";
  else if constexpr (std::is_same_v<T, std::int8_t>)
    return "i8";
  else if constexpr (std::is_same_v<T, std::int16_t>)
    return "i16";
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return "i32";
  else
    return "i64";
}

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static std::string_view expected() { return integer_name<T>(); }
  static void read(Reader& r, T& out) {
    if (r.peek() != Next::number) invalid_type(r, expected());
    const Scalar n = r.scalar();
    if (n.kind == Kind::unsigned_int) {
      if (n.unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        invalid_value(r, "integer `" + std::to_string(n.unsigned_value) + "`", expected());
      out = static_cast<T>(n.unsigned_value);
    } else if (n.kind == Kind::signed_int) {
      if constexpr (std::is_unsigned_v<T>) {
        invalid_value(r, "integer `" + std::to_string(n.signed_value) + "`", expected());
      } else {
        if (n.signed_value < static_cast<std::int64_t>(std::numeric_limits<T>::min()))
          invalid_value(r, "integer `" + std::to_string(n.signed_value) + "`", expected());
        out = static_cast<T>(n.signed_value);
      }
    } else {
      invalid_type(n, r, expected());
    }
  }
  static Document write(T v) { return v; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static std::string_view expected() { return std::is_same_v<T, float> ? "f32" : "f64"; }
  static void read(Reader& r, T& out) {
    if (r.peek() != Next::number) invalid_type(r, expected());
    const Scalar n = r.scalar();
    if (n.kind == Kind::floating)
      out = static_cast<T>(n.float_value);
    else if (n.kind == Kind::unsigned_int)
      out = static_cast<T>(n.unsigned_value);
    else
      out = static_cast<T>(n.signed_value);
  }
  static Document write(T v) {
    if (!std::isfinite(v)) return nullptr;
    if constexpr (std::is_same_v<T, float>) {
      // Shortest digits of the 32-bit value, so 33.333332f is written as 33.333332.
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, v);
      double d = 0;
      std::from_chars(buf, r.ptr, d);
      return d;
    } else {
      return v;
    }
  }
};

// A held JSON value: any value, kept as read (objects: last repeated key wins, keys sorted).
template <>
struct Codec<nlohmann::json> {
  static std::string_view expected() { return "any valid JSON value"; }
  static void read(Reader& r, nlohmann::json& out);
  static Document write(const nlohmann::json& v) { return Document::parse(v.dump()); }
};

template <class T>
struct Codec<std::optional<T>> {
  static std::string_view expected() { return Codec<T>::expected(); }
  static void read(Reader& r, std::optional<T>& out) {
    if (r.peek() == Next::null) {
      r.scalar();
      out.reset();
      return;
    }
    T v{};
    Codec<T>::read(r, v);
    out = std::move(v);
  }
  static Document write(const std::optional<T>& v) {
    if (!v) return nullptr;
    return Codec<T>::write(*v);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static std::string_view expected() { return "a sequence"; }
  static void read(Reader& r, std::vector<T>& out) {
    if (r.peek() != Next::array) invalid_type(r, expected());
    out.clear();
    for (bool more = r.first_item(); more; more = r.next_item()) {
      T v{};
      Codec<T>::read(r, v);
      out.push_back(std::move(v));
    }
  }
  static Document write(const std::vector<T>& v) {
    Document a = Document::array();
    for (const auto& item : v) a.push_back(Codec<T>::write(item));
    return a;
  }
};

// Map fields hold data keys: a repeated key is no error, the later entry wins.
template <class T>
struct Codec<std::map<std::string, T>> {
  static std::string_view expected() { return "a map"; }
  static void read(Reader& r, std::map<std::string, T>& out) {
    if (r.peek() != Next::object) invalid_type(r, expected());
    out.clear();
    for (auto key = r.first_key(); key; key = r.next_key()) {
      T v{};
      Codec<T>::read(r, v);
      out.insert_or_assign(std::move(*key), std::move(v));
    }
  }
  static Document write(const std::map<std::string, T>& v) {
    Document o = Document::object();
    for (const auto& [key, value] : v) o[key] = Codec<T>::write(value);
    return o;
  }
};

template <Record T>
struct Codec<T> {
  static std::string expected() { return "struct " + std::string(T::json_name); }

  static void read(Reader& r, T& out) {
    if (r.peek() != Next::object) invalid_type(r, expected());
    constexpr auto fields = T::json_fields();
    constexpr std::size_t count = std::tuple_size_v<decltype(fields)>;
    bool seen[count > 0 ? count : 1] = {};
    constexpr auto indices = std::make_index_sequence<count>{};
    for (auto key = r.first_key(); key; key = r.next_key())
      read_member(indices, fields, *key, r, out, seen);
    check_all(indices, fields, r.close(), out, seen);
  }

  static Document write(const T& v) {
    Document o = Document::object();
    std::apply([&](const auto&... f) { ((write_field(f, v, o)), ...); }, T::json_fields());
    return o;
  }

 private:
  template <std::size_t... I, class Fs>
  static void read_member(std::index_sequence<I...>, const Fs& fields, const std::string& key,
                          Reader& r, T& out, bool* seen) {
    // Keys the record does not list are skipped with their whole value.
    const bool listed =
        ((std::get<I>(fields).key == key ? (read_field(std::get<I>(fields), r, out, seen[I]), true)
                                         : false) ||
         ...);
    if (!listed) r.skip();
  }
  template <std::size_t... I, class Fs>
  static void check_all(std::index_sequence<I...>, const Fs& fields, std::uint32_t close, T& out,
                        bool* seen) {
    (check_present(std::get<I>(fields), seen[I], close, out), ...);
  }
  template <class F>
  static void read_field(const F& f, Reader& r, T& out, bool& seen) {
    if (seen) throw ReadError{"duplicate field `" + std::string(f.key) + "`", r.key_end()};
    seen = true;
    using M = std::remove_reference_t<decltype(out.*(f.member))>;
    Codec<M>::read(r, out.*(f.member));
  }
  template <class F>
  static void check_present(const F& f, bool seen, std::uint32_t close, T& out) {
    if (seen) return;
    if (f.presence == Presence::required)
      throw ReadError{"missing field `" + std::string(f.key) + "`", close};
    using M = std::remove_reference_t<decltype(out.*(f.member))>;
    if constexpr (is_optional<M>::value) {
      if (f.presence == Presence::optional) (out.*(f.member)).reset();
    }
  }
  template <class F>
  static void write_field(const F& f, const T& v, Document& o) {
    using M = std::remove_cvref_t<decltype(v.*(f.member))>;
    if constexpr (is_optional<M>::value) {
      if (f.none == WriteNone::omit && !(v.*(f.member))) return;
    }
    o[std::string(f.key)] = Codec<M>::write(v.*(f.member));
  }
};

// Reads the reader's next value into a value; ReadError on failure (callers inside codecs).
template <class T>
void read_next(Reader& r, T& out) {
  Codec<T>::read(r, out);
}

std::string message_at(std::string_view text, const ReadError& e);
// "document too large" for a text longer than the reader's offsets count.
std::expected<void, std::string> check_size(std::string_view text);

// The whole strict read: one JSON value into T, or one message ending with the position.
template <class T>
std::expected<T, std::string> read(std::string_view text) {
  TRY(check_size(text));
  try {
    Reader r(text);
    T out{};
    Codec<T>::read(r, out);
    r.finish();
    return out;
  } catch (const ReadError& e) {
    return std::unexpected(message_at(text, e));
  }
}

template <class T>
Document to_document(const T& v) {
  return Codec<T>::write(v);
}

// Pretty form: two-space indent, no line break after the closing brace.
std::string dump_pretty(const Document& d);
std::string dump_compact(const Document& d);

template <class T>
std::string write_pretty(const T& v) {
  return dump_pretty(to_document(v));
}
template <class T>
std::string write_compact(const T& v) {
  return dump_compact(to_document(v));
}

// A whole document as a generic value (strict syntax; repeated keys: last wins).
std::expected<nlohmann::json, std::string> parse_value(std::string_view text);

}  // namespace json
