/*
 * Tests reading of the version record embedded in executables. BuildElf assembles a minimal 64-bit
 * little-endian ELF file in memory with one data section holding a Record, and each case writes
 * such bytes into a TempFolder and checks GetFileVersionText. The expected text joins the
 * FileVersion value of each distinct translation listed. A file with no readable section gives
 * kNoVersion, and a missing path gives empty text. Later tests cut and damage generated files and
 * copies of the test program, and check that ParseVersionRecord over bytes in memory agrees with
 * ReadVersionRecord over the file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/FileUtil.h"
#include "platform/VersionRecord.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using kv::app::GetFileVersionText;
using kv::platform::ParseVersionRecord;
using kv::platform::ReadVersionRecord;
using kv::test::ReadTestFile;
using kv::test::TempFolder;
using kv::test::WriteTestFile;

// The text returned for an existing file without a readable record; the cases compare it byte for
// byte, so its spelling must stay as it is.
constexpr const char* kNoVersion = "None VerSion Supprot";

template <typename T>
void Put(std::string& bytes, std::size_t at, T value) {
  // Copies the value's bytes in host order, so `at + sizeof value` must not pass the end of
  // `bytes`.
  std::memcpy(&bytes[at], &value, sizeof value);
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The version record as the build embeds it: magic, NUL-terminated name/value
// pairs, an empty name at the end.
std::string Record(const Pairs& pairs) {
  // The count of 11 keeps the NUL after the magic; built from the literal alone, the string would
  // stop before it.
  std::string record("KVVERSION1\0", 11);
  for (const auto& [name, value] : pairs) {
    record += name + '\0' + value + '\0';
  }
  // The extra NUL is the empty name that ends the record, so Record({{"a", "b"}}) gives the 10
  // magic bytes, a NUL, then "a\0b\0\0", 16 bytes in all.
  return record + '\0';
}

// A minimal 64-bit little-endian ELF file: header, section names, one data
// section called `sectionName` holding `data`, and the section table at the end.
std::string BuildElf(const std::string& data, const std::string& sectionName = ".kvversion") {
  // Offset 0 is the empty name, ".shstrtab" starts at offset 1 and the section name at offset 11;
  // the name arguments passed to section() below rely on these offsets.
  const std::string names = std::string("\0.shstrtab\0", 11) + sectionName + '\0';
  std::string file(64, '\0');
  // Bytes 4 and 5 set the 64-bit class and little-endian order; the 32-bit and big-endian cases
  // overwrite exactly these.
  std::memcpy(&file[0], "\177ELF\2\1\1", 7);
  const std::size_t namesAt = file.size();
  file += names;
  const std::size_t dataAt = file.size();
  file += data;
  // Rounds up to a multiple of 8 so the section table is aligned; 93 bytes would become 96.
  file.resize((file.size() + 7) / 8 * 8, '\0');
  const std::size_t tableAt = file.size();
  // Three 64-byte section headers; entry 0 stays all zero as the null section.
  file.resize(tableAt + 3 * 64, '\0');
  Put<std::uint16_t>(file, 0x10, 2);     // executable
  Put<std::uint16_t>(file, 0x12, 0x3E);  // x86-64
  // ELF header fields: version 1, section table offset, header size, section header size, three
  // sections and string table index 1.
  Put<std::uint32_t>(file, 0x14, 1);
  Put<std::uint64_t>(file, 0x28, tableAt);
  Put<std::uint16_t>(file, 0x34, 64);
  Put<std::uint16_t>(file, 0x3A, 64);
  Put<std::uint16_t>(file, 0x3C, 3);
  Put<std::uint16_t>(file, 0x3E, 1);
  auto section = [&](int index, std::uint32_t name, std::uint32_t type, std::size_t at,
                     std::size_t size) {
    const std::size_t header = tableAt + index * 64;
    Put<std::uint32_t>(file, header + 0x00, name);
    Put<std::uint32_t>(file, header + 0x04, type);
    Put<std::uint64_t>(file, header + 0x18, at);
    Put<std::uint64_t>(file, header + 0x20, size);
  };
  // Section 1 is the name table that header field 0x3E points to; section 2 holds the record under
  // the name at offset 11.
  section(1, 1, 3 /* string table */, namesAt, names.size());
  section(2, 11, 1 /* program data */, dataAt, data.size());
  return file;
}

const Pairs kOneTranslation = {{"Translation", "080403a8"},
                               {"080403a8/FileVersion", "1.2.3.4"},
                               {"080403a8/ProductVersion", "9.9.9.9"}};

// Values of several translations are joined with no separator, a listed translation with no
// FileVersion adds nothing, and repeats count once.
TEST(VersionText, ReadsTheFileVersionOfEveryTranslation) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
  } const cases[] = {
      {"one translation", BuildElf(Record(kOneTranslation)), "1.2.3.4"},
      {"two translations run together",
       BuildElf(Record({{"Translation", "080403a8 040904b0"},
                        {"080403a8/FileVersion", "1.0.0.0"},
                        {"040904b0/FileVersion", "2.0.0.0"}})),
       "1.0.0.02.0.0.0"},
      {"translation without a FileVersion",
       BuildElf(Record({{"Translation", "080403a8 040904b0"}, {"040904b0/FileVersion", "3.1"}})),
       "3.1"},
      {"translation listed twice counts once",
       BuildElf(
           Record({{"Translation", "080403a8 080403a8"}, {"080403a8/FileVersion", "1.0.0.0"}})),
       "1.0.0.0"},
      // Counting every listing would make 9 MB of text from a record of 9 KB.
      {"translation listed thousands of times counts once",
       [] {
         std::string list;
         for (int i = 0; i < 3000; ++i) {
           list += "a ";
         }
         return BuildElf(
             Record({{"Translation", list}, {"a/FileVersion", std::string(3000, '9')}}));
       }(),
       std::string(3000, '9')},
      {"first of two entries with the same name counts",
       BuildElf(Record({{"Translation", "080403a8"},
                        {"080403a8/FileVersion", "1.0.0.0"},
                        {"080403a8/FileVersion", "2.0.0.0"}})),
       "1.0.0.0"},
      {"no translation list", BuildElf(Record({{"080403a8/FileVersion", "1.2.3.4"}})), ""},
      {"empty record", BuildElf(Record({})), ""},
      {"record cut inside its last value",
       BuildElf(Record(kOneTranslation).substr(0, Record(kOneTranslation).size() - 2)), "1.2.3.4"},
      {"no version section", BuildElf(Record(kOneTranslation), ".data"), kNoVersion},
      {"section with a longer name", BuildElf(Record(kOneTranslation), ".kvversion2"), kNoVersion},
      {"wrong record magic", BuildElf("KVVERSION2" + Record(kOneTranslation).substr(10)),
       kNoVersion},
      {"empty section", BuildElf(""), kNoVersion},
      {"32-bit file",
       [] {
         std::string f = BuildElf(Record(kOneTranslation));
         f[4] = 1;
         return f;
       }(),
       kNoVersion},
      {"big-endian file",
       [] {
         std::string f = BuildElf(Record(kOneTranslation));
         f[5] = 2;
         return f;
       }(),
       kNoVersion},
      {"text file", "#!/bin/sh\necho hello\n", kNoVersion},
      {"empty file", "", kNoVersion},
      {"ELF magic only", "\177ELF", kNoVersion},
  };
  // A fresh TempFolder per case keeps one case's file from being read by the next.
  for (const Case& c : cases) {
    TempFolder folder;
    WriteTestFile(folder / "program", c.file);
    EXPECT_EQ(GetFileVersionText((folder / "program").string()), c.text) << c.name;
  }
}

TEST(VersionText, MissingPathYieldsEmptyTextAndAFolderHasNoVersion) {
  TempFolder folder;
  EXPECT_EQ(GetFileVersionText((folder / "absent").string()), "");
  EXPECT_EQ(GetFileVersionText((folder / "absent/deeper").string()), "");
  EXPECT_EQ(GetFileVersionText(""), "");
  // A folder exists, so it yields kNoVersion rather than the empty text of a missing path.
  EXPECT_EQ(GetFileVersionText(folder.path().string()), kNoVersion);
}

TEST(VersionText, RealExecutables) {
  // The test program carries the same version record as the launcher.
  EXPECT_EQ(GetFileVersionText("/proc/self/exe"), "1.0.0.0");
  // The resolved path must read the same as the /proc link itself.
  EXPECT_EQ(GetFileVersionText(fs::read_symlink("/proc/self/exe").string()), "1.0.0.0");
  EXPECT_EQ(GetFileVersionText("/bin/true"), kNoVersion) << "an ELF file without the section";
}

TEST(VersionText, DamagedFilesNeverCrash) {
  const std::string record = Record(kOneTranslation);
  const std::string good = BuildElf(record);
  TempFolder folder;
  const fs::path program = folder / "program";
  // The section table is at the end, so every cut loses it.
  for (std::size_t size = 0; size < good.size(); ++size) {
    WriteTestFile(program, good.substr(0, size));
    EXPECT_EQ(GetFileVersionText(program.string()), kNoVersion) << "cut at " << size;
  }
  // Any byte overwritten with any of these values: some text or none, but never
  // more than the record holds and never a crash (the sanitizer build checks reads).
  for (std::size_t at = 0; at < good.size(); ++at) {
    // Each byte is tried with zero, small, sign-boundary and all-ones values.
    for (const unsigned char value : {0x00, 0x01, 0x40, 0x7F, 0x80, 0xFF}) {
      std::string damaged = good;
      damaged[at] = static_cast<char>(value);
      WriteTestFile(program, damaged);
      EXPECT_LE(GetFileVersionText(program.string()).size(), record.size())
          << "byte " << at << " = " << int{value};
    }
  }
  // Header fields pointing anywhere.
  const std::pair<std::size_t, std::uint64_t> forged[] = {
      {0x28, ~0ull},  {0x28, 1ull << 62}, {0x3A, 0xFFFF}, {0x3C, 0xFFFF},
      {0x3E, 0xFFFF}, {0x3A, 0},          {0x3C, 0},      {0x28, good.size() - 1},
  };
  for (const auto& [at, value] : forged) {
    std::string damaged = good;
    // Only the offset field is 8 bytes wide; the others are written as 16 bits so the neighbouring
    // fields stay as they were.
    if (at == 0x28) {
      Put<std::uint64_t>(damaged, at, value);
    } else {
      Put<std::uint16_t>(damaged, at, static_cast<std::uint16_t>(value));
    }
    WriteTestFile(program, damaged);
    EXPECT_EQ(GetFileVersionText(program.string()), kNoVersion) << "field " << at;
  }
}

TEST(VersionText, CutCopiesOfTheTestProgramHaveNoVersion) {
  TempFolder folder;
  const fs::path copy = folder / "program";
  fs::copy_file("/proc/self/exe", copy);
  const std::string head = ReadTestFile(copy).substr(0, 64);
  std::uint64_t tableAt = 0;
  // Reads the section table offset from the real program's header, relying on the same 64-bit
  // little-endian layout.
  std::memcpy(&tableAt, &head[0x28], sizeof tableAt);
  const std::uint64_t size = fs::file_size(copy);
  // Must hold for the tableAt + n cuts to fall inside the file and for tableAt - 1 not to wrap.
  ASSERT_LT(tableAt, size);
  // Cut from the end towards the start, so one copy serves every case.
  const std::uint64_t cuts[] = {size - 1,
                                tableAt + 200,
                                tableAt + 64,
                                tableAt + 1,
                                tableAt,
                                tableAt - 1,
                                size / 2,
                                65,
                                64,
                                63,
                                4,
                                0};
  for (const std::uint64_t cut : cuts) {
    // resize_file only shrinks here, so the cut list must stay in descending order; growing would
    // add zero bytes, not restore the original content.
    fs::resize_file(copy, cut);
    EXPECT_EQ(GetFileVersionText(copy.string()), kNoVersion) << "cut at " << cut;
  }
}

// The reader over bytes in memory and the file reader agree on whole, cut and
// damaged files.
TEST(VersionText, BytesInMemoryReadLikeTheFile) {
  const std::string good = BuildElf(Record(kOneTranslation));
  const auto record = ParseVersionRecord(good);
  // The parser returns the pairs in record order, so the comparison with kOneTranslation also
  // checks order.
  ASSERT_TRUE(record);
  EXPECT_EQ(*record, Pairs(kOneTranslation));
  EXPECT_EQ(ParseVersionRecord(ReadTestFile("/proc/self/exe")),
            ReadVersionRecord("/proc/self/exe"));

  TempFolder folder;
  const fs::path program = folder / "program";
  std::vector<std::string> variants;
  // Prefixes in steps of 7 bytes, then one copy per byte set to 0xFF.
  for (std::size_t size = 0; size < good.size(); size += 7) {
    variants.push_back(good.substr(0, size));
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    variants.push_back(good);
    variants.back()[at] = '\xFF';
  }
  for (const std::string& bytes : variants) {
    WriteTestFile(program, bytes);
    // Equality also covers both readers failing together on the same bytes.
    EXPECT_EQ(ParseVersionRecord(bytes), ReadVersionRecord(program)) << bytes.size() << " bytes";
  }
}

}  // namespace
