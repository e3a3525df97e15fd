// The settings store kept as a .reg file: what is read, what is written, what is refused,
// and that the file on disk always stays whole.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/reg_file.h"
#include "board/settings_store.h"
#include "fixture.h"
#include "miniport/settings.h"
#include "stored_values.h"
#include "subprocess.h"

namespace {

namespace fs = std::filesystem;
using board::RegFile;
using board::RegFileError;
using board::SettingsStore;
using board::ValueBytes;
using testing_support::BoardTest;

using stored_values::Number;
using stored_values::Text;

// Encodes text as UTF-16 little-endian behind its byte-order mark FF FE, low byte of each unit
// first. Surrogates pass through as two ordinary units, so U+1F600 becomes 3D D8 00 DE.
std::string Utf16Le(const std::u16string& text) {
    std::string out = "\xFF\xFE";
    for (char16_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

// A directory of its own per test, removed afterwards.
class RegFileTest : public BoardTest {
  protected:
    // The directory name joins the test name and the process id, so tests running in parallel
    // processes do not share files. Anything left under that name by an earlier run is cleared
    // first, because some tests compare the whole directory listing.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("ruziru_reg_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // The base class tears down before the directory is removed. The error_code overload reports a
    // failed removal through ec, so a leftover file cannot make the teardown throw.
    void TearDown() override {
        BoardTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
    // Binary mode keeps CRLF and LF exactly as given. The temporary stream closes at the end of
    // the statement, so the bytes can be read back as soon as this returns.
    void WriteFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A missing file reads as an empty string rather than failing, so use fs::exists where absence
    // itself is the point.
    std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The order of directory_iterator is unspecified; a test that expects more than one entry has
    // to sort the names first.
    std::vector<std::string> DirectoryEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir_;
};

// Puts values of each awkward shape through WriteRegFile and ReadRegFile and compares the raw
// bytes. The written text is checked as well, since a round trip alone would pass if writer and
// reader shared the same mistake.
TEST_F(RegFileTest, RoundTripKeepsEveryValuesBytes) {
    RegFile contents;
    contents.values[u"TimingGroup"] = Number(0x13);
    contents.values[u"MODES_USED\\640x480x8"] = Number(1);
    contents.values[u"RefreshRate1024x768x16"] = Text("75");
    contents.values[u"Quoted"] = Text("say \"hi\" \\ bye");
    contents.values[u"Empty text"] = Text("");
    contents.values[u"Four letters"] = Text("abc");  // 4 bytes, but printable text
    // The byte 0x01 is not printable, so this value must survive even though it has the length of
    // a number and ends in a zero like text.
    contents.values[u"Not text"] = {'a', 0x01, 'b', 0};
    contents.values[u"Two bytes"] = {0x34, 0x12};
    contents.values[u"No bytes"] = {};
    // The empty name stands for the key's default value, which the file writes as @ without
    // quotes.
    contents.values[u""] = Text("default");
    // The bytes 0 to 199 include control characters, quotes, backslashes and values above 0x7F,
    // none of which may be altered on the way.
    ValueBytes long_value;
    for (int i = 0; i < 200; ++i)
        long_value.push_back(static_cast<uint8_t>(i));
    contents.values[u"Long"] = long_value;
    contents.values[u"Name \"with\" \\ marks"] = Number(0xFFFFFFFF);

    const std::string path = PathOf("store.reg");
    board::WriteRegFile(path, contents);
    const std::string text = ReadFile(path);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
    // Each backslash or quote inside a name or text is escaped by a backslash in the file, and C++
    // escapes it once more here. Hex bytes keep their stored order, so {0x34, 0x12} is written as
    // 34,12, and an empty value is still written, as a bare "hex:".
    for (const char* line :
         {"\"MODES_USED\\\\640x480x8\"=dword:00000001\r\n", "\"RefreshRate1024x768x16\"=\"75\"\r\n",
          "\"Quoted\"=\"say \\\"hi\\\" \\\\ bye\"\r\n", "\"Four letters\"=\"abc\"\r\n",
          "\"Two bytes\"=hex:34,12\r\n", "\"No bytes\"=hex:\r\n", "@=\"default\"\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    std::optional<RegFile> back = board::ReadRegFile(path);
    ASSERT_TRUE(back);
    EXPECT_SAME_SEQUENCE(back->values, contents.values);
    EXPECT_SAME_SEQUENCE(back->key, board::kDefaultRegistryKey);
    // The listing holds the target alone: WriteRegFile leaves no temporary behind, and no lock
    // file like the one the board's store keeps.
    EXPECT_SAME_SEQUENCE(DirectoryEntries(), std::vector<std::string>{"store.reg"});
}

// Only the values are compared; the key of the parsed file is not part of a case.
struct ParseCase {
    const char* what;
    std::string bytes;
    board::ValueMap expected;
};

// Covers the input forms the parser must accept beyond those the writer is shown to produce. In
// the case-folding entry, "A"=1 followed by "a"=2 leaves one value of 2, and "B"=- deletes the B
// set just before it.
TEST_F(RegFileTest, ReadsTheFormsTheRegistryEditorWrites) {
    const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Any\\Key]";
    // clang-format off
    const ParseCase cases[] = {
        {"CRLF, version 5",
         "Windows Registry Editor Version 5.00\r\n\r\n" + key + "\r\n\"A\"=dword:0000001F\r\n",
         {{u"A", Number(0x1F)}}},
        {"LF, REGEDIT4, comments and blank lines",
         "REGEDIT4\n\n; a comment\n" + key + "\n\n  \"A\"=\"x\"\n",
         {{u"A", Text("x")}}},
        {"UTF-8 byte-order mark and a UTF-8 name",
         "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n" + key + "\n\"\xC3\xA9t\xC3\xA9\"=dword:1\n",
         {{u"\u00e9t\u00e9", Number(1)}}},
        {"hex continued over lines",
         "REGEDIT4\n" + key + "\n\"H\"=hex:01,02,\\\n  03,04,\\\n  05\n\"N\"=dword:2\n",
         {{u"H", {1, 2, 3, 4, 5}}, {u"N", Number(2)}}},
        {"typed hex kept as bytes",
         "REGEDIT4\n" + key + "\n\"E\"=hex(2):25,00,00,00\n\"Q\"=hex(b):01,00,00,00,00,00,00,00\n",
         {{u"E", {0x25, 0, 0, 0}}, {u"Q", {1, 0, 0, 0, 0, 0, 0, 0}}}},
        {"later values win, names ignore case, removal",
         "REGEDIT4\n" + key + "\n\"A\"=dword:1\n\"a\"=dword:2\n\"B\"=dword:3\n\"B\"=-\n",
         {{u"A", Number(2)}}},
        {"spaces around '=' and a default value",
         "REGEDIT4\n" + key + "\n\"A\" = \"v\"  \n@=dword:00000005\n",
         {{u"A", Text("v")}, {u"", Number(5)}}},
        {"the same key twice",
         "REGEDIT4\n" + key + "\n\"A\"=dword:1\n" + key + "\n\"B\"=dword:2\n",
         {{u"A", Number(1)}, {u"B", Number(2)}}},
        {"only a header",
         "REGEDIT4\r\n",
         {}},
    };
    // clang-format on
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Catching inside the loop turns a refused case into one recorded failure, so the
        // remaining cases still run.
        try {
            RegFile parsed = board::ParseRegFile(c.bytes, "test.reg");
            EXPECT_SAME_SEQUENCE(parsed.values, c.expected);
        } catch (const RegFileError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(RegFileTest, ReadsUtf16FilesAsTheRegistryEditorExportsThem) {
    const std::u16string text =
        u"Windows Registry Editor Version 5.00\r\n\r\n"
        u"[HKEY_CURRENT_USER\\Software\\Board]\r\n"
        u"\"MODES_USED\\\\800x600x16\"=dword:00000001\r\n"
        u"\"TvPos640x480x8\"=\"fffe0002\"\r\n"
        u"\"Caf\u00e9\"=hex:01,\\\r\n  02\r\n"
        u"\"Pair \U0001F600\"=dword:7\r\n";
    // The text holds a character outside the ASCII range, a surrogate pair and a hex value
    // continued on a second line, so decoding has to be right before the line syntax can be.
    RegFile parsed = board::ParseRegFile(Utf16Le(text), "utf16.reg");
    EXPECT_SAME_SEQUENCE(parsed.key, u"HKEY_CURRENT_USER\\Software\\Board");
    const board::ValueMap expected = {
        {u"MODES_USED\\800x600x16", Number(1)},
        {u"TvPos640x480x8", Text("fffe0002")},
        {u"Caf\u00e9", {1, 2}},
        {u"Pair \U0001F600", Number(7)},
    };
    EXPECT_SAME_SEQUENCE(parsed.values, expected);

    // Written back (as UTF-8) and read again: the same names and bytes, under the same key.
    const std::string path = PathOf("again.reg");
    board::WriteRegFile(path, parsed);
    std::optional<RegFile> again = board::ReadRegFile(path);
    ASSERT_TRUE(again);
    EXPECT_SAME_SEQUENCE(again->values, expected);
    EXPECT_SAME_SEQUENCE(again->key, parsed.key);
}

TEST_F(RegFileTest, NamesOnlyUtf16CanHoldAreWrittenAsUtf16) {
    RegFile contents;
    contents.values[std::u16string(u"Lone ") + char16_t(0xD800)] = Number(3);
    const std::string path = PathOf("lone.reg");
    board::WriteRegFile(path, contents);
    // One such name switches the whole file to UTF-16, recognised by the byte-order mark FF FE.
    EXPECT_EQ(ReadFile(path).substr(0, 2), "\xFF\xFE");
    std::optional<RegFile> back = board::ReadRegFile(path);
    ASSERT_TRUE(back);
    EXPECT_SAME_SEQUENCE(back->values, contents.values);
}

struct RejectCase {
    std::string bytes;
    // Counted from 1. For a value continued over lines it is the line where parsing failed, not
    // the one where the value began.
    unsigned line;
    const char* reason;  // part of the message
};

TEST_F(RegFileTest, RefusesMalformedFilesNamingTheLine) {
    const std::string head = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n";
    // clang-format off
    const RejectCase cases[] = {
        {"",                                            1, "not a registry file"},
        {"[HKEY_CURRENT_USER\\K]\n\"A\"=dword:1\n",     1, "not a registry file"},
        {"REGEDIT4\n\"A\"=dword:1\n",                    2, "before the first key"},
        {head + "\"A\"=dword:123456789\n",               3, "1 to 8"},
        {head + "\"A\"=dword:12g4\n",                    3, "1 to 8"},
        {head + "\"A\"=dword:\n",                        3, "1 to 8"},
        {head + "\"A\"=\"open\n",                        3, "closing quote"},
        {head + "\"A\"=\"a\\nb\"\n",                     3, "escape"},
        {head + "\"A\"=\"a\" junk\n",                    3, "after the closing quote"},
        {head + "\"A\"=hex:01,,02\n",                    3, "hexadecimal byte"},
        {head + "\"A\"=hex:012\n",                       3, "more than two"},
        {head + "\"A\"=hex:01 02\n",                     3, "','"},
        {head + "\"A\"=hex:01,\\\n  02,\\",              4, "past the end"},
        {head + "\"A\"=hex(zz):01\n",                    3, "hex(TYPE)"},
        {head + "\"A\"=qword:1\n",                       3, "unknown value kind"},
        {head + "\"A\"\n",                               3, "'='"},
        {head + "A=dword:1\n",                           3, "quoted value name"},
        {head + "\"A\tB\"=dword:1\n",                    3, "control character"},
        {head + "[HKEY_CURRENT_USER\\Other]\n",          3, "second key"},
        {head + "[-HKEY_CURRENT_USER\\K]\n",             3, "removing a key"},
        {head + "[HKEY_CURRENT_USER\n",                  3, "end in ']'"},
        {"\xFE\xFF\x00R",                                1, "big-endian"},
        {Utf16Le(u"REGEDIT4\r\n[K]\r\n") + "\x41",      3, "half a character"},
    };
    // clang-format on
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        try {
            board::ParseRegFile(c.bytes, "bad.reg");
            // Reached only when the parser did not throw, which is itself the failure.
            ADD_FAILURE() << "accepted";
        } catch (const RegFileError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.file(), "bad.reg");
            const std::string what = e.what();
            // Messages have the form file:line: reason, with the name passed to ParseRegFile in
            // front. The reason is matched as a fragment, so the wording around it may change.
            EXPECT_EQ(what.rfind("bad.reg:" + std::to_string(c.line) + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
    }
}

// ---- the board's store on a file ----------------------------------------------------------

TEST_F(RegFileTest, StoreReadsTheFileAtStartAndRewritesItAfterEveryWrite) {
    const std::string path = PathOf("settings.reg");
    WriteFile(path,
              "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Board]\r\n\"TimingGroup\"=dword:00000010\r\n"
              "\"HardwareInformation.MemorySize\"=dword:00000001\r\n");
    board::BoardOptions options;
    options.registry_path = path;
    // 4u << 20 is 4194304 bytes, chosen to differ from the 1 in the file so the check below can
    // tell which source won.
    options.memory_size = 4u << 20;
    MakeInitialised(options);
    SettingsStore& store = board().miniport().store();
    EXPECT_EQ(store.number("TimingGroup"), 0x10u);
    // The board's own memory size is reported whatever an old file says.
    EXPECT_EQ(context_.AdapterInfo.MemorySize, 4u << 20);

    // The value name is the prefix followed by the mode, TvPos640x480x8, with nothing added for
    // the final 0. A result of 0 means the write succeeded.
    EXPECT_EQ(ruziru::WriteModeText(context(), "TvPos", "10002", 640, 480, 8, 0), 0u);
    // The backslash in MODES_USED\640x480x8 belongs to the value name; it does not open a second
    // key in the file.
    EXPECT_EQ(ruziru::RecordModeUsed(context(), 640, 480, 8), 0u);
    std::optional<RegFile> saved = board::ReadRegFile(path);
    ASSERT_TRUE(saved);
    // The rewrite keeps the key the file came with instead of switching to the default one.
    EXPECT_SAME_SEQUENCE(saved->key, u"HKEY_LOCAL_MACHINE\\Board");
    // The file is compared with the whole store, so values that were already there must be saved
    // along with the two new ones.
    EXPECT_SAME_SEQUENCE(saved->values, store.values());
    EXPECT_SAME_SEQUENCE(saved->values.at(u"TvPos640x480x8"), Text("10002"));
    EXPECT_SAME_SEQUENCE(saved->values.at(u"MODES_USED\\640x480x8"), Number(1));
    // Beside the file only its lock file, no temporary.
    std::vector<std::string> entries = DirectoryEntries();
    std::sort(entries.begin(), entries.end());
    EXPECT_SAME_SEQUENCE(entries, (std::vector<std::string>{".settings.reg.lock", "settings.reg"}));

    // A fresh board on the same file sees what the last one stored.
    MakeBoard(options);
    // These options carry no texts, so the value can have come only from the file.
    EXPECT_EQ(board().miniport().store().bytes("TvPos640x480x8"), Text("10002"));
}

// Values given as options count as writes: they reach the file while the board is being made,
// before any call on it.
TEST_F(RegFileTest, OptionValuesAreSavedAtStart) {
    const std::string path = PathOf("new.reg");
    board::BoardOptions options;
    options.registry_path = path;
    options.numbers = {{"TvBrightness", 0x50}, {"MODES_USED\\640x480x8", 1}};
    options.texts = {{"RefreshRate800x600x8", "72"}};
    MakeBoard(options);
    std::optional<RegFile> saved = board::ReadRegFile(path);
    ASSERT_TRUE(saved);
    EXPECT_SAME_SEQUENCE(saved->values.at(u"TvBrightness"), Number(0x50));
    EXPECT_SAME_SEQUENCE(saved->values.at(u"MODES_USED\\640x480x8"), Number(1));
    EXPECT_SAME_SEQUENCE(saved->values.at(u"RefreshRate800x600x8"), Text("72"));

    // Without option values nothing is written at start.
    const std::string untouched = PathOf("absent.reg");
    board::BoardOptions plain;
    plain.registry_path = untouched;
    MakeBoard(plain);
    // A missing file is accepted as an empty store and is not created merely by starting.
    EXPECT_FALSE(fs::exists(untouched));
}

TEST_F(RegFileTest, MalformedFileStopsTheBoardAndStaysAsItWas) {
    const std::string path = PathOf("corrupt.reg");
    const std::string bytes = "REGEDIT4\n[K]\n\"A\"=dword:1\n\"B\"=hex:zz\n";
    WriteFile(path, bytes);
    board::BoardOptions options;
    options.registry_path = path;
    // An option value would normally cause a save at start. Setting one here shows that the file
    // is parsed first, and that a parse error prevents the save from replacing it.
    options.numbers = {{"TimingGroup", 1}};
    try {
        // Built directly, so that the exception from the constructor can be caught here.
        board::Board b(options);
        ADD_FAILURE() << "the board started on a corrupt file";
    } catch (const RegFileError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(path + ":4: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(ReadFile(path), bytes);
}

TEST_F(RegFileTest, FailedRewriteStoresNothing) {
    const fs::path sub = dir_ / "gone";
    fs::create_directories(sub);
    board::BoardOptions options;
    options.registry_path = (sub / "s.reg").string();
    MakeInitialised(options);
    // Removing the directory once the board is running leaves the next rewrite nowhere to put its
    // file.
    fs::remove_all(sub);
    EXPECT_EQ(ruziru::WriteNumber(context(), "TvContrast", 0), 1u);
    // The failed write must not stay in memory either, or the store would answer with a value that
    // the file lacks.
    EXPECT_FALSE(board().miniport().store().bytes("TvContrast"));
    // The default 9 differs from the 0 that was refused, so getting 9 proves that nothing was
    // stored.
    EXPECT_EQ(ruziru::ReadNumber(context(), "TvContrast", 9), 9u);
}

// Runs the real tool as a subprocess, checking that a parse error becomes an exit status and a
// message on standard error.
TEST_F(RegFileTest, ToolReportsACorruptFileWithItsLine) {
    const std::string path = PathOf("tool.reg");
    WriteFile(path, "Windows Registry Editor Version 5.00\r\n[K]\r\n\"A\"=dword:xyz\r\n");
    const testing_support::Subprocess run =
        testing_support::RunSubprocess({RUZIRU_TOOL_PATH, "--registry", path, "registry"});
    // The exit status means something only if the process ended by itself, so a signal or a
    // timeout is ruled out first.
    ASSERT_EQ(run.signal_number, 0) << run.err;
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("error: " + path + ":3: ", 0), 0u) << run.err;
}

}  // namespace
