// The three table writers leave no partial file: nothing appears at the path
// before close, a failed create leaves the folder as it was, and a write or
// save that fails (here: a file-size limit) leaves any earlier file intact
// and no temporary file behind.
#include "test_compound_file_support.h"

#include "utilkit/utilkit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using cfbtest::Bytes;
using cfbtest::TempFolder;
using cfbtest::U16;

// One writer behind a common face: create, a row of cells, close.
struct Writer {
    const char* name;
    void* (*create)(const char16_t* path);
    bool (*writeRow)(void* file, int32_t row);
    bool (*close)(void* file);
    int32_t errorKind; // what a failed create records
};

const Writer kWriters[] = {
    {"csv", [](const char16_t* path) -> void* { return CreateCSVFile(path); },
     [](void* file, int32_t row) {
         auto* csv = static_cast<UKCSVFile*>(file);
         return CSVWriteLabelW(csv, row, 0, u"Object with a name") &&
                CSVWriteDouble(csv, row, 1, 12.5);
     },
     [](void* file) { return CloseCSVFile(static_cast<UKCSVFile*>(file)); }, FIO_ERROR_OS},
    {"xls", [](const char16_t* path) -> void* { return CreateExcelFile(path); },
     [](void* file, int32_t row) {
         auto* xls = static_cast<UKExcelFile*>(file);
         return ExcelWriteLabelW(xls, row, 0, u"Object with a name") &&
                ExcelWriteDouble(xls, row, 1, 12.5);
     },
     [](void* file) { return CloseExcelFile(static_cast<UKExcelFile*>(file)); }, FIO_ERROR_STORAGE},
    {"sm1", [](const char16_t* path) -> void* { return CreateStatmoraFile(path); },
     [](void* file, int32_t row) {
         auto* sm = static_cast<UKStatmoraFile*>(file);
         return SMWriteLabelW(sm, row + 1, 0, u"Object with a name") &&
                SMWriteDouble(sm, row + 1, 1, 12.5);
     },
     [](void* file) { return CloseStatmoraFile(static_cast<UKStatmoraFile*>(file)); },
     FIO_ERROR_STORAGE},
};

class TableFileStaging : public testing::TestWithParam<Writer> {
protected:
    std::string Target() const { return folder_.File(std::string("table.") + GetParam().name); }
    TempFolder folder_;
};

INSTANTIATE_TEST_SUITE_P(Writers, TableFileStaging, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<Writer>& info) {
                             return info.param.name;
                         });

TEST_P(TableFileStaging, NothingAppearsAtThePathBeforeClose) {
    const Writer& writer = GetParam();
    void* file = writer.create(U16(Target()).c_str());
    ASSERT_NE(file, nullptr);
    for (int32_t row = 0; row < 100; ++row)
        ASSERT_TRUE(writer.writeRow(file, row));
    // An export abandoned here leaves hidden temporary files only.
    EXPECT_FALSE(std::filesystem::exists(Target()));
    for (const std::string& entry : folder_.Entries())
        EXPECT_EQ(entry[0], '.') << entry;

    EXPECT_TRUE(writer.close(file));
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"table." + std::string(writer.name)});
    EXPECT_EQ(GetFIOErrorCode(), 0);
}

TEST_P(TableFileStaging, AFailedCreateLeavesTheFolderAsItWas) {
    const Writer& writer = GetParam();
    const std::string missing = folder_.File("no such folder/table.out");
    EXPECT_EQ(writer.create(U16(missing).c_str()), nullptr);
    EXPECT_EQ(GetFIOErrorKind(), writer.errorKind);
    EXPECT_NE(GetFIOErrorCode(), 0);
    char16_t message[256];
    GetFIOErrorString(message, 256);
    EXPECT_NE(message[0], 0);

    // A folder where the file should go is refused before anything is written.
    std::filesystem::create_directory(folder_.File("folder.out"));
    EXPECT_EQ(writer.create(U16(folder_.File("folder.out")).c_str()), nullptr);
    EXPECT_EQ(GetFIOErrorKind(), writer.errorKind);
    EXPECT_EQ(writer.create(nullptr), nullptr);
    EXPECT_EQ(writer.create(u""), nullptr);
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"folder.out"});
}

// Runs an export in a child process whose files may not grow past 16 KiB, so
// its writes or its save fail; the child's exit status tells what the close
// answered (0: false, as it must).
int ExportUnderAFileSizeLimit(const Writer& writer, const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of killing us
        const rlimit limit{16 * 1024, 16 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        void* file = writer.create(U16(path).c_str());
        if (!file)
            _exit(2);
        for (int32_t row = 0; row < 5000; ++row)
            writer.writeRow(file, row);
        _exit(writer.close(file) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_P(TableFileStaging, AFailedWriteLeavesNoFile) {
    EXPECT_EQ(ExportUnderAFileSizeLimit(GetParam(), Target()), 0);
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{});
}

TEST_P(TableFileStaging, AFailedWriteKeepsTheEarlierFile) {
    const Bytes earlier = cfbtest::PatternBytes(1000, 7);
    cfbtest::WriteWholeFile(Target(), earlier);
    EXPECT_EQ(ExportUnderAFileSizeLimit(GetParam(), Target()), 0);
    EXPECT_EQ(cfbtest::ReadWholeFile(Target()), earlier);
    EXPECT_EQ(folder_.Entries().size(), 1u);
}

TEST_P(TableFileStaging, AnEarlierFileIsReplacedAndKeepsItsPermissions) {
    const Writer& writer = GetParam();
    cfbtest::WriteWholeFile(Target(), cfbtest::PatternBytes(100000, 3));
    ASSERT_EQ(chmod(Target().c_str(), 0640), 0);
    void* file = writer.create(U16(Target()).c_str());
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(writer.writeRow(file, 0));
    ASSERT_TRUE(writer.close(file));
    struct stat status {};
    ASSERT_EQ(stat(Target().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_LT(status.st_size, 100000);

    // A new file gets what the umask leaves of rw-rw-rw-.
    const std::string fresh = folder_.File(std::string("fresh.") + writer.name);
    const mode_t saved = umask(027);
    file = writer.create(U16(fresh).c_str());
    umask(saved);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(writer.close(file));
    ASSERT_EQ(stat(fresh.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_P(TableFileStaging, ACloseThatCannotPutTheFileInPlaceFails) {
    const Writer& writer = GetParam();
    void* file = writer.create(U16(Target()).c_str());
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(writer.writeRow(file, 0));
    // Something else took the name meanwhile: a non-empty folder cannot be
    // renamed over.
    std::filesystem::create_directories(Target() + "/inside");
    EXPECT_FALSE(writer.close(file));
    EXPECT_NE(GetFIOErrorCode(), 0);
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"table." + std::string(writer.name)});
    EXPECT_TRUE(std::filesystem::is_directory(Target() + "/inside"));
}

} // namespace
