/*
 * Checks how settings and user texts become a Java command line. Memory texts turn into megabytes,
 * megabytes into a pair of heap sizes, and free option text into single arguments; the first tests
 * call those functions directly with tables of cases. The fixture further down joins the steps
 * through build_java_command and hands it a probe of callbacks, so the Java version and the
 * machine's memory come from the test and not from the computer it runs on. What the callbacks are
 * asked and told is stored in the fixture for the tests to compare.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fakes/temp_dir.hpp"
#include "services/game/runtime/jvm/command.hpp"
#include "services/game/runtime/jvm/user_flags.hpp"
#include "services/java/memory.hpp"

namespace {

namespace fs = std::filesystem;
using namespace services::game::runtime::jvm;
using namespace services::java::memory;
using Strings = std::vector<std::string>;

// The large rows sit at the edge of 32 bits: 4194303G is 4194303 * 1024 = 4294966272 MB and still
// fits, while 4194304G would be exactly 2^32. 18014398509481984 is 2^54, so multiplied by 1024 it
// reaches 2^64 and would wrap to 0 even in 64 bits; it has to be refused before the multiplication
// can hide it.
TEST(MemorySpec, DigitsAndSuffixAreCollectedApart) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> mb;
  } cases[] = {
      {"4G", 4096},
      {"4096m", 4096},
      {"2048", 2048},
      {"  1gb  ", 1024},
      {"512MB", 512},
      {"G4", 4096},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"4 G", std::nullopt},
      {"1.5G", std::nullopt},
      {"-4G", std::nullopt},
      {"4T", std::nullopt},
      {"g", std::nullopt},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"4194303G", 4294966272u},
      {"4194304G", std::nullopt},
      {"18014398509481984G", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(parse_memory_spec_to_mb(c.text), c.mb);
  }
  // G is used only when the size divides evenly by 1024, so 1536 stays in M and loses nothing to
  // rounding.
  EXPECT_EQ(format_memory_size(2048), "2G");
  EXPECT_EQ(format_memory_size(1536), "1536M");
}

// The cap is half of the machine's memory but not below 1024, so 4096 in total allows 2048. The
// default xms is half of the ram setting, taken before the cap: 6144 gives 3072, which the 2048
// cap then lowers too. With only an xmx of 3G, xms still follows the setting, 4096 / 2 = 2048, and
// not half of the 3G.
TEST(HeapSizes, DefaultsOverridesSwapAndCap) {
  // A total of 0 switches the cap off; it must not be read as a machine with no memory, which
  // would push each row down to the 1G floor.
  const std::uint64_t no_cap = 0;
  const std::uint64_t gib16 = 16384;
  struct Case {
    const char* name;
    std::uint32_t ram;
    std::optional<std::string> xms, xmx;
    std::uint64_t total;
    HeapSizes expected;
  } cases[] = {
      {"low ram is raised to 1G", 512, {}, {}, gib16, {512, 1024}},
      {"6G on 16 GiB", 6144, {}, {}, gib16, {3072, 6144}},
      {"6G on 4 GiB is capped at 2G", 6144, {}, {}, 4096, {2048, 2048}},
      {"tiny machine still gets 1G", 8192, {}, {}, 1024, {1024, 1024}},
      {"xms above xmx swaps", 4096, "8G", "4G", no_cap, {4096, 8192}},
      {"unreadable texts are ignored", 4096, "lots", "1.5G", no_cap, {2048, 4096}},
      {"xmx alone", 4096, {}, "3G", gib16, {2048, 3072}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_heap_sizes(c.ram, c.xms, c.xmx, c.total), c.expected);
  }
}

TEST(UserJvmOptions, LauncherOwnedAndDebugFlagsAreDroppedWithANote) {
  const PlaceholderValues places{"cp.jar", "/nat", "/game", "/assets", "1.21"};
  // The list starts with an entry to show that the function appends and leaves what is already
  // there.
  Strings out{"-Dkept=1"};
  std::string notes;
  append_user_jvm_options(
      "-cp some.jar -Dprop=${gameDir}/x -agentlib:jdwp=y -Xrunfoo -p mods --module-path m2 "
      "-Djava.library.path /lib -Djava.library.path=/lib2 -XX:+UseG1GC\t-Dv=${version}${other} "
      "-classpath",
      places, out, [&](std::string_view line) { notes += line; });
  // A dropped flag that takes its value as a separate word takes that word with it: some.jar,
  // mods, m2 and /lib are gone as well. Left behind, such a word would be read by Java as the main
  // class. A placeholder with an unknown name, here ${other}, stays as it was typed.
  EXPECT_EQ(out, (Strings{"-Dkept=1", "-Dprop=/game/x", "-XX:+UseG1GC", "-Dv=1.21${other}"}));
  // Notes come in the order of the text, one for each dropped flag. The last one is for the
  // -classpath that ends the text: it has no value after it, and the parser has to cope with that
  // without reading past the end.
  EXPECT_EQ(notes,
            "[JavaSettings] Пользовательский -cp/-classpath игнорирован (обязательный classpath "
            "задаётся лаунчером).\n"
            "[JavaSettings] Запрещённый флаг пропущен: -agentlib:jdwp=y\n"
            "[JavaSettings] Запрещённый флаг пропущен: -Xrunfoo\n"
            "[JavaSettings] Флаг модулей игнорирован: -p\n"
            "[JavaSettings] Флаг модулей игнорирован: --module-path\n"
            "[JavaSettings] Пользовательский -Djava.library.path игнорирован (обязательный "
            "natives задаётся лаунчером).\n"
            "[JavaSettings] Пользовательский -Djava.library.path=... игнорирован (обязательный "
            "natives задаётся лаунчером).\n"
            "[JavaSettings] Пользовательский -cp/-classpath игнорирован (обязательный classpath "
            "задаётся лаунчером).\n");

  out.clear();
  // Newlines part options just as blanks and tabs do, and a line whose first visible character is
  // # is skipped whole, so none of its words end up as arguments.
  append_user_jvm_options("-XX:+UseG1GC\n  # low pause collector\n-Dbar.mark=${version}", places,
                          out, [&](std::string_view line) { notes += line; });
  EXPECT_EQ(out, (Strings{"-XX:+UseG1GC", "-Dbar.mark=1.21"}));

  EXPECT_EQ(replace_basic_placeholders("${classpath}|${natives}|${gameDir}|${assetsDir}|${version}",
                                       places),
            "cp.jar|/nat|/game|/assets|1.21");
}

// A test sets the fields, calls build() and compares the command. The record of version questions
// and the diagnostic text grow over all builds of one test, so a test that builds more than once
// has to clear them or look at the last entry.
class JavaCommandBuild : public ::testing::Test {
 protected:
  // The probe's fixed 16384 MB puts the heap cap at 8192, above the settings used here, so the
  // expected heap flags depend on ram_mb alone.
  JavaCommand build(std::vector<std::string> incoming, std::optional<std::string> forced = {}) {
    JvmProbe probe{
        .java_major =
            [this](std::string_view java) {
              asked.emplace_back(java);
              return major;
            },
        .total_memory_mb = [] { return std::uint64_t{16384}; },
        .diagnostic = [this](std::string_view line) { notes += line; },
    };
    return build_java_command(JavaCommandInput{"/rt/bin/java",
                                               settings,
                                               instance,
                                               java,
                                               {"cp", "/nat", "/game", "/assets", "1.21"},
                                               std::move(incoming),
                                               std::move(forced)},
                              probe);
  }

  models::settings::Settings settings;
  std::optional<models::profile::InstanceSettings> instance;
  models::java::JavaSettings java;
  // Read when the probe is called, so a test can change it between two builds.
  std::optional<std::uint8_t> major = 21;
  std::vector<std::string> asked;
  std::string notes;
  fakes::TempDir dir;
};

// The incoming -Xmx2G and -Xms1G give way to the pair worked out from ram_mb, 6144 and half of it,
// while -Xss1M is no heap size and stays. The user's -Xmx9G is not filtered: it comes later on the
// line, and the JVM goes by the last one it reads. Instance options come before the global ones,
// and the network flags close the list.
TEST_F(JavaCommandBuild, HeapFlagsLeadAndUserOptionsFollow) {
  settings.ram_mb = 6144;
  instance.emplace().jvm_args = "-Xmx9G -Dinstance=1";
  java.use_custom_jvm_args = true;
  java.jvm_args = "-cp x -Dglobal=${gameDir}";
  java.prefer_ipv6_network = true;

  const JavaCommand cmd = build({"-Xmx2G", "-Dlauncher=1", "-Xss1M", "-Xms1G"});
  EXPECT_EQ(cmd.java, "/rt/bin/java");
  EXPECT_EQ(cmd.jvm_args,
            (Strings{"-Xms3G", "-Xmx6G", "-Dlauncher=1", "-Xss1M", "-Xmx9G", "-Dinstance=1",
                     "-Dglobal=/game", "-Djava.net.preferIPv4Stack=false",
                     "-Djava.net.preferIPv6Addresses=true"}));
  // The version is asked once per build, and for the Java that will really be started.
  EXPECT_EQ(asked, Strings{"/rt/bin/java"});
}

// The text alone has no effect while use_custom_jvm_args is left at its default. The heap pair
// here is the one for the default memory setting.
TEST_F(JavaCommandBuild, GlobalUserOptionsNeedTheirSwitch) {
  java.jvm_args = "-Dglobal=1";
  EXPECT_EQ(build({}).jvm_args, (Strings{"-Xms2G", "-Xmx4G"}));
}

TEST_F(JavaCommandBuild, AddOpensGoOnlyBelowJava9) {
  // Both spellings are covered: the flag with its value as a separate word, which must be dropped
  // as a pair, and the flag joined to its value by an equals sign. Where all is kept, the size is
  // the 2 heap flags plus these 5 words.
  const Strings incoming{"--add-opens", "java.base/java.lang=ALL-UNNAMED",
                         "--add-opens=java.base/x=ALL", "--add-exports", "a/b=c"};
  EXPECT_EQ(build(incoming).jvm_args.size(), 2u + incoming.size());
  major = 8;
  EXPECT_EQ(build(incoming).jvm_args, (Strings{"-Xms2G", "-Xmx4G", "--add-exports", "a/b=c"}));
  major = std::nullopt;  // unknown: kept
  EXPECT_EQ(build(incoming).jvm_args.size(), 2u + incoming.size());
}

TEST_F(JavaCommandBuild, CustomJavaPathMustBeAnExecutableFileAndNotABareName) {
  const fs::path real = dir.path() / "jdk" / "bin" / "java";
  fakes::write_file(real, "#!/bin/sh\n");
  // The owner's execute bit is what makes this plain script pass as a Java; its content is not
  // run.
  fs::permissions(real, fs::perms(0750), fs::perm_options::replace);
  // What a file dialog may hand over besides: a text file, and the JDK's home folder.
  const fs::path text = dir.path() / "notes.txt";
  fakes::write_file(text, "not a program\n");
  fs::permissions(text, fs::perms(0644), fs::perm_options::replace);

  // Blanks around the path are trimmed before the check, and an accepted path leaves no note.
  java.java_path = "  " + real.string() + " ";
  EXPECT_EQ(build({}).java, real.string());
  EXPECT_TRUE(notes.empty());

  const std::string home = (dir.path() / "jdk").string();
  // Bare names are refused in either letter case and with .exe, a missing file, a file without an
  // execute bit and a folder likewise. Each refusal falls back to the launcher's Java and quotes
  // the path in its note.
  for (const std::string& refused : {std::string("java"), std::string("JAVAW.exe"),
                                     std::string("/nowhere/bin/java"), text.string(), home}) {
    SCOPED_TRACE(refused);
    notes.clear();
    java.java_path = refused;
    EXPECT_EQ(build({}).java, "/rt/bin/java");
    EXPECT_EQ(notes, "[Launch] Кастомный Java путь недоступен (" + refused +
                         "), используем runtime лаунчера\n");
  }
  // The check may only look: it must not turn the refused file into an executable one.
  EXPECT_EQ(fs::status(text).permissions(), fs::perms(0644));
  java.java_path = "   ";
  EXPECT_EQ(build({}).java, "/rt/bin/java");

  // A forced Java wins over everything and is not checked.
  java.java_path = real.string();
  // The path does not have to exist to be used, yet its version is still asked for.
  EXPECT_EQ(build({}, "/forced/java").java, "/forced/java");
  EXPECT_EQ(asked.back(), "/forced/java");
}

}  // namespace
