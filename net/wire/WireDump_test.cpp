/*
 * Checks the hex, UTF-8 and property dump functions directly, then the same behaviour through the
 * built `arena` program. The command tests share a fixture that skips them when ARENA_BIN_DIR is
 * unset, and RunArena depends on that check having run. RunArena starts the program with its
 * output sent to files in a fresh temporary directory, waits for it, reads the files back and
 * removes the directory.
 */
#include "net/wire/WireDump.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace arena::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(WireDumpTest, HexParsesWithOrWithoutSpacesAndPrintsLowercase) {
  struct Case {
    const char* text;
    Bytes bytes;
  };
  const Case good[] = {
      {"", {}},
      {"0901", {0x09, 0x01}},
      {"09 01", {0x09, 0x01}},
      {"  0A\t00 00 C0 3f\n", {0x0A, 0x00, 0x00, 0xC0, 0x3F}},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.text);
    Bytes out;
    std::string error;
    ASSERT_TRUE(ParseHex(c.text, out, error)) << error;
    EXPECT_EQ(out, c.bytes);
  }
  EXPECT_EQ(ToHex(Bytes{0x0A, 0x00, 0xC0, 0x3F}), "0a 00 c0 3f");

  const std::pair<const char*, const char*> bad[] = {
      {"0g", "bad hex character 'g' at position 1"},
      {"0x09", "bad hex character 'x'"},
      {"091", "odd number of hex digits"},
      {"09,01", "bad hex character ','"},
  };
  // The expected text is searched for inside the error, so a case may give just the part that
  // matters and leave out the position.
  for (const auto& [text, message] : bad) {
    SCOPED_TRACE(text);
    Bytes out;
    std::string error;
    EXPECT_FALSE(ParseHex(text, out, error));
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST(WireDumpTest, Utf8Validation) {
  auto valid = [](std::string_view s) {
    return IsValidUtf8({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
  };
  EXPECT_TRUE(valid(""));
  EXPECT_TRUE(valid("h\xC3\xA9llo"));
  EXPECT_TRUE(valid("\xF0\x9F\x8E\xAE"));   // a four-byte character
  EXPECT_FALSE(valid("\xC3"));              // cut short
  EXPECT_FALSE(valid("\xC0\xAF"));          // overlong '/'
  EXPECT_FALSE(valid("\xED\xA0\x80"));      // surrogate
  // Decodes to 0x110000, one past the last code point; the surrogate above it decodes to 0xD800.
  EXPECT_FALSE(valid("\xF4\x90\x80\x80"));  // past U+10FFFF
  EXPECT_FALSE(valid("\xFF"));
}

TEST(WireDumpTest, EachPropertyIsShownInEveryReadingOfItsKind) {
  // In these tag bytes the id sits above the low three bits and the kind in them: 0x1C is 3 << 3 |
  // 4, property 3, length-delimited. The varint for -1 takes five bytes, four with 7 set bits and
  // a last one with 4, which makes 32.
  const Bytes bytes = {0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F,  // property 1 varint -1
                       0x12, 0x00, 0x00, 0xC0, 0x3F,        // property 2 fixed32 1.5
                       0x1C, 0x03, 'a',  '"',  0x0A,        // property 3 text with escapes
                       0x24, 0x02, 0xFF, 0xFE,              // property 4 bytes, not UTF-8
                       0x2C, 0x00};                         // property 5 empty
  std::string out, error;
  ASSERT_TRUE(DumpPropertyStream(bytes, out, error)) << error;
  EXPECT_EQ(out,
            "property 1 varint: unsigned 4294967295, signed -1\n"
            "property 2 fixed32: float 1.5, hex 0x3fc00000\n"
            "property 3 length-delimited: 3 bytes 61 22 0a, text \"a\\\"\\x0a\"\n"
            "property 4 length-delimited: 2 bytes ff fe\n"
            "property 5 length-delimited: 0 bytes, text \"\"\n");
}

TEST(WireDumpTest, MalformedInputKeepsTheLinesBeforeTheFault) {
  std::string out, error;
  // After a complete property 1, 0x0C opens a length-delimited one that claims 5 bytes with a
  // single byte left.
  EXPECT_FALSE(DumpPropertyStream(Bytes{0x09, 0x01, 0x0C, 0x05, 0x00}, out, error));
  EXPECT_EQ(out, "property 1 varint: unsigned 1, signed 1\n");
  EXPECT_NE(error.find("runs past the end"), std::string::npos) << error;
}

// An exitCode of -1 means the program did not start or did not exit normally.
struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the built `arena` with `args`, stdout and stderr captured through files.
RunResult RunArena(const std::vector<std::string>& args) {
  // Must be set: a null pointer cannot become a path. WireCommandTest::SetUp skips the test before
  // this is reached.
  const char* binDir = std::getenv("ARENA_BIN_DIR");
  std::filesystem::path binary = std::filesystem::path(binDir) / "apps" / "arena";
  // A writable array, because mkdtemp replaces the X characters in place and returns this same
  // buffer.
  char dirTemplate[] = "/tmp/arena-wire-test-XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  EXPECT_NE(dir, nullptr);
  std::filesystem::path outPath = std::filesystem::path(dir) / "out";
  std::filesystem::path errPath = std::filesystem::path(dir) / "err";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 go to files, not pipes, so the child cannot block on a full pipe while the
  // parent sits in waitpid.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<std::string> argvStrings = {binary.string()};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into argvStrings, so it must be complete before they are taken and must
  // outlive the spawn call.
  for (auto& a : argvStrings) argv.push_back(a.data());
  // posix_spawn finds the end of the arguments by this null.
  argv.push_back(nullptr);

  RunResult result;
  pid_t pid = 0;
  int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(rc, 0) << "cannot start " << binary;
  if (rc == 0) {
    int status = 0;
    // Waiting first means the child has finished writing before its files are read.
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
  }
  std::filesystem::remove_all(dir);
  return result;
}

class WireCommandTest : public ::testing::Test {
 protected:
  // A skip raised in SetUp keeps the test body from running.
  void SetUp() override {
    if (std::getenv("ARENA_BIN_DIR") == nullptr) GTEST_SKIP() << "ARENA_BIN_DIR is not set";
  }
};

TEST_F(WireCommandTest, EncodePrintsTheModelsDeltaAsHex) {
  auto r = RunArena({"wire", "encode", "int", "-1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "09 ff ff ff ff 0f\n");

  r = RunArena({"wire", "encode", "color", "1, 0.5, 0, 1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // 0c is property 1, length-delimited; 10 is a length of 16, the four components as little-endian
  // floats, with 0.5 as 00 00 00 3f.
  EXPECT_EQ(r.out, "0c 10 00 00 80 3f 00 00 00 3f 00 00 00 00 00 00 80 3f\n");

  r = RunArena({"wire", "encode", "vector", "1,2"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("takes 3 comma-separated components"), std::string::npos) << r.err;
}

TEST_F(WireCommandTest, DecodePrintsEachProperty) {
  // The second property is split over two arguments, its tag in one and its payload in the next,
  // so this also shows that the arguments are joined into one stream. Both properties have id 1,
  // and the dump prints repeats as they come.
  auto r = RunArena({"wire", "decode", "0c 06 68 c3 a9 6c 6c 6f", "0a", "00 00 c0 3f"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "property 1 length-delimited: 6 bytes 68 c3 a9 6c 6c 6f, text \"h\xC3\xA9llo\"\n"
            "property 1 fixed32: float 1.5, hex 0x3fc00000\n");
}

TEST_F(WireCommandTest, MalformedDecodeFailsWithAMessageOnStderr) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"wire", "decode", "09 80 80 80 80 80 01"}, "overlong varint"},
      {{"wire", "decode", "0zz1"}, "bad hex"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args.back());
    auto r = RunArena(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace arena::net
