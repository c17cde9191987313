/*
 * Tests PrefStore against a shared set of rules and then against what only a file can show:
 * reopening, damage and sudden death of the process. The parameterised fixture runs the same body
 * on the in-memory store and on a file in a temporary directory. The file tests each make their
 * own directory, let one store go out of scope or kill a child process that holds it, then open
 * the path again and compare. SQLite and raw byte helpers build the bad inputs, so refusals can be
 * checked byte for byte.
 */
#include "engine/PrefStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/Engine.h"

namespace arena {
namespace {

namespace fs = std::filesystem;

// Each instance owns a fresh directory and removes the whole tree when it goes out of scope.
// Declare it before the stores that keep files in it, so they close first.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "arena-prefs-XXXXXX").string();
    // mkdtemp replaces the X's inside the buffer itself, so the pattern holds the real name only
    // after this call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file; empty bytes leave a file of length zero.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The same rules hold for the in-memory store and the profile file.
class PrefStoreRules : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter picks the store: true opens the file, false the in-memory one. A test keeps the
  // result in a local, which is destroyed before dir_ removes the directory.
  std::unique_ptr<PrefStore> Open() {
    return GetParam() ? PrefStore::OpenFile(dir_.File("profile.prefs")) : PrefStore::InMemory();
  }
  TempDir dir_;
};

TEST_P(PrefStoreRules, UnwrittenKeysAndTypeMismatchesReadAsFallback) {
  auto prefs = Open();
  EXPECT_EQ(prefs->GetInt("Room"), 0);
  EXPECT_EQ(prefs->GetInt("Room", 7), 7);
  EXPECT_EQ(prefs->GetString("DefaultName"), "");
  EXPECT_EQ(prefs->GetString("DefaultName", "x"), "x");
  EXPECT_FALSE(prefs->HasKey("Room"));

  prefs->SetInt("hro", 3);
  prefs->SetString("DefaultName", "Ana");
  // Neither direction converts: an int does not read as text, nor text as an int.
  EXPECT_EQ(prefs->GetString("hro", "fb"), "fb");
  EXPECT_EQ(prefs->GetInt("DefaultName", -1), -1);

  // Keys are case-sensitive, and a key holds one value: the last type written wins.
  prefs->SetInt("HRO", 9);
  EXPECT_EQ(prefs->GetInt("hro"), 3);
  prefs->SetString("hro", "3");
  EXPECT_EQ(prefs->GetInt("hro", -1), -1);
  EXPECT_EQ(prefs->GetString("hro"), "3");
  // Switching back to an int must also remove the text, or the next read would return "3" instead
  // of the fallback.
  prefs->SetInt("hro", 4);
  EXPECT_EQ(prefs->GetString("hro", "fb"), "fb");
  EXPECT_EQ(prefs->GetInt("hro"), 4);
}

TEST_P(PrefStoreRules, DeleteKeyAndDeleteAll) {
  auto prefs = Open();
  prefs->SetInt("WidthUI3", 1);
  prefs->SetString("sdksg", "abc");
  prefs->SetString("empty", "");
  EXPECT_TRUE(prefs->HasKey("empty"));  // an empty string is still a value
  prefs->DeleteKey("WidthUI3");
  // Deleting a key that does not exist is allowed and changes nothing.
  prefs->DeleteKey("never-written");
  EXPECT_FALSE(prefs->HasKey("WidthUI3"));
  EXPECT_EQ(prefs->GetInt("WidthUI3", 5), 5);
  EXPECT_TRUE(prefs->HasKey("sdksg"));
  prefs->DeleteAll();
  EXPECT_FALSE(prefs->HasKey("sdksg"));
  EXPECT_FALSE(prefs->HasKey("empty"));
  // The store must stay usable after being emptied.
  prefs->SetInt("after", 2);
  EXPECT_EQ(prefs->GetInt("after"), 2);
}

INSTANTIATE_TEST_SUITE_P(Stores, PrefStoreRules, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(PrefStoreFile, ValuesSurviveClosingAndReopening) {
  TempDir dir;
  std::string path = dir.File("p.prefs");
  // The explicit length of 37 keeps the NUL and "tail"; without it the string would end at the
  // NUL. Used as both key and value, it shows that neither is pasted into SQL text nor cut short.
  const std::string odd("quote ' \" ; DROP TABLE prefs; --\0tail", 37);
  {
    auto prefs = PrefStore::OpenFile(path);
    prefs->SetInt("LengthUI", 1500);
    prefs->SetInt("min", INT_MIN);
    prefs->SetInt("max", INT_MAX);
    prefs->SetString("DefaultName", "Zoë 勇者");
    prefs->SetString(odd, odd);
    prefs->SetInt("gone", 1);
    prefs->DeleteKey("gone");
    // A second write to a key from the same session: the reopened store must show 1400, not 1500.
    prefs->SetInt("LengthUI", 1400);
  }
  auto prefs = PrefStore::OpenFile(path);
  EXPECT_EQ(prefs->GetInt("LengthUI"), 1400);
  EXPECT_EQ(prefs->GetInt("min"), INT_MIN);
  EXPECT_EQ(prefs->GetInt("max"), INT_MAX);
  EXPECT_EQ(prefs->GetString("DefaultName"), "Zoë 勇者");
  EXPECT_EQ(prefs->GetString(odd), odd);
  EXPECT_FALSE(prefs->HasKey("gone"));
  EXPECT_FALSE(prefs->HasKey("lengthui"));
}

TEST(PrefStoreFile, RewritingTheSameValueWritesNothing) {
  TempDir dir;
  std::string path = dir.File("p.prefs");
  auto prefs = PrefStore::OpenFile(path);
  prefs->SetInt("jalan", 1);
  prefs->SetString("DefaultName", "Ana");
  // Measured while the store is open, because SQLite normally removes the write-ahead log when the
  // last connection closes. Each committed change appends to that log, so its size reveals whether
  // a write took place.
  auto before = fs::file_size(path + "-wal");
  for (int i = 0; i < 50; ++i) {
    prefs->SetInt("jalan", 1);
    prefs->SetString("DefaultName", "Ana");
  }
  EXPECT_EQ(fs::file_size(path + "-wal"), before);
  prefs->SetString("jalan", "1");  // same text, other type: a real change
  EXPECT_GT(fs::file_size(path + "-wal"), before);
}

// Makes a valid SQLite file that has a table of its own but none of this store's, so refusing it
// takes more than checking the file format.
std::string ForeignDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT)", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
  return ReadBytes(path);
}

std::string DamagedProfile(const std::string& path) {
  {
    auto prefs = PrefStore::OpenFile(path);
    // The values alone come to 200 × 40 = 8000 bytes, so the data must spill past the first 4096.
    for (int i = 0; i < 200; ++i) prefs->SetString("key" + std::to_string(i), std::string(40, 'v'));
  }
  // Read only once the store has closed, when the log has been folded into the main file.
  std::string bytes = ReadBytes(path);
  // Page 1 holds the header and schema; scribble over the table pages behind it.
  for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
  return bytes;
}

// Each case supplies bytes that must be refused by the store and by an Engine given the same path,
// with the file unchanged after both attempts.
TEST(PrefStoreFile, DamagedOrForeignFilesAreRefusedAndLeftAlone) {
  struct Case {
    const char* name;
    std::string (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"short garbage", [](const std::string&) { return std::string("not a profile\n"); }},
      {"long garbage",
       [](const std::string&) {
         std::string s(9000, '\0');
         // A fixed formula rather than random bytes, so a failure repeats exactly.
         for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 7919 % 251);
         return s;
       }},
      {"another program's database", ForeignDatabase},
      {"profile with scribbled pages", DamagedProfile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir.File("profile.prefs");
    std::string bytes = c.make(path);
    // The garbage cases return bytes without creating a file, and the damaged profile exists only
    // in memory until this write.
    WriteBytes(path, bytes);
    // Caught by hand because the message must name the path; an exception of another type escapes
    // and fails the test.
    try {
      PrefStore::OpenFile(path);
      ADD_FAILURE() << "opened a bad file";
    } catch (const PrefStoreError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(path), bytes);
    // A leftover log would mean the store had begun writing before it refused the file.
    EXPECT_FALSE(fs::exists(path + "-wal"));
    EXPECT_THROW(Engine(EngineOptions{.prefsPath = path}), PrefStoreError);
    EXPECT_EQ(ReadBytes(path), bytes);
  }
}

TEST(PrefStoreFile, UnopenablePathNamesThePath) {
  TempDir dir;
  // The parent directory is missing, so the file can be neither opened nor created.
  std::string path = dir.File("no-such-dir/profile.prefs");
  try {
    PrefStore::OpenFile(path);
    ADD_FAILURE() << "opened a file in a missing directory";
  } catch (const PrefStoreError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

TEST(PrefStoreFile, AnEmptyFileBecomesAProfile) {
  TempDir dir;
  std::string path = dir.File("p.prefs");
  WriteBytes(path, "");
  // The temporary store closes at the end of this statement, so the next line reads from a newly
  // opened one.
  PrefStore::OpenFile(path)->SetInt("daifj", 1);
  EXPECT_EQ(PrefStore::OpenFile(path)->GetInt("daifj"), 1);
}

// Child process bodies return an exit code and never return into the test runner.
[[noreturn]] void RunChild(const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    // _exit skips static destructors and the test runner's own exit work, which belong to the
    // parent.
    _exit(2);
  }
  _exit(3);  // the body was meant to die before getting here
}

TEST(PrefStoreFile, AProcessKilledAfterWritingLosesNothing) {
  TempDir dir;
  std::string path = dir.File("p.prefs");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    RunChild([&] {
      auto prefs = PrefStore::OpenFile(path);
      prefs->SetInt("LengthUI", 250);
      prefs->SetString("DefaultName", "Ana");
      prefs->Save();
      // These changes come after the last Save and must survive too: every write has to be durable
      // against a process kill by itself.
      prefs->SetInt("LengthUI", 300);
      prefs->SetInt("hro", 2);
      prefs->DeleteKey("DefaultName");
      // SIGKILL cannot be caught, so no destructor gets to close the store.
      kill(getpid(), SIGKILL);
    });
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Tells the intended kill from a child that failed early and left with code 2 or 3.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

  auto prefs = PrefStore::OpenFile(path);  // also runs the integrity check
  EXPECT_EQ(prefs->GetInt("LengthUI"), 300);
  EXPECT_EQ(prefs->GetInt("hro"), 2);
  EXPECT_FALSE(prefs->HasKey("DefaultName"));
}

TEST(PrefStoreFile, AProcessKilledMidWritesLeavesEveryFinishedWrite) {
  TempDir dir;
  std::string path = dir.File("p.prefs");
  // The child sends one byte through this pipe once its loop is under way, so the parent need not
  // guess with a sleep.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    RunChild([&] {
      auto prefs = PrefStore::OpenFile(path);
      prefs->SetInt("Room", 4);
      prefs->SetString("sdksg", "ABCDEFGHIJKLMNO");
      prefs->Save();
      // Killed somewhere in here by the parent, once the loop is well under way. The window of
      // "n" keys slides along; "last" trails the newest one.
      for (int i = 0; i < 10'000'000; ++i) {
        // The final checks rely on this order: new key, then "last", then the delete. For i below
        // 64 the delete names a key that was never written, such as "n-64" at i = 0.
        prefs->SetInt("n" + std::to_string(i), i);
        prefs->SetInt("last", i);
        prefs->DeleteKey("n" + std::to_string(i - 64));
        char go = 1;
        // Sent after pass 200 has finished all its writes, so the parent can expect "last" to be
        // at least 200.
        if (i == 200 && write(ready[1], &go, 1) != 1) _exit(4);
      }
    });
  }
  // With the parent's copy of the write end closed, a child that dies early makes the read return
  // 0 instead of blocking forever.
  close(ready[1]);
  char go = 0;
  ASSERT_EQ(read(ready[0], &go, 1), 1);
  close(ready[0]);
  kill(pid, SIGKILL);
  int status = 0;
  // Reaping the child first ensures that its file locks are gone before the store is reopened.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

  auto prefs = PrefStore::OpenFile(path);
  EXPECT_EQ(prefs->GetInt("Room"), 4);
  EXPECT_EQ(prefs->GetString("sdksg"), "ABCDEFGHIJKLMNO");
  ASSERT_TRUE(prefs->HasKey("last"));
  auto key = [](int i) { return "n" + std::to_string(i); };
  int last = prefs->GetInt("last");
  EXPECT_GE(last, 200);
  // With last = 500, keys n437 to n500 must all be present, whichever write the kill interrupted.
  for (int j = std::max(0, last - 63); j <= last; ++j) {
    EXPECT_TRUE(prefs->HasKey(key(j))) << j;
    EXPECT_EQ(prefs->GetInt(key(j), -1), j);
  }
  // At most one write beyond "last" (the next key) and one delete short of it (the oldest).
  EXPECT_FALSE(prefs->HasKey(key(last + 2)));
  // With last = 500 this covers n300 to n435. n436 is left out because its delete may or may not
  // have finished.
  for (int j = std::max(0, last - 200); j < last - 64; ++j)
    EXPECT_FALSE(prefs->HasKey(key(j))) << j;
}

}  // namespace
}  // namespace arena
