/*
 * Runs table_file_readers.py and LibreOffice as shell commands through cfbtest::RunCommand and
 * turns their output into lines, BIFF records or CSV text. Every path or argument passed to the
 * shell goes through Quoted first. WorkbookRecords is built on ReadWith's "xls-records" output.
 * The byte builders produce the little-endian sequences that tests compare against record data.
 */
#include "table_file_support.h"

#include "text_encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace tabletest {

namespace {

// getline drops each newline and adds no empty line after a final one: "a\nb\n" gives {"a", "b"}.
std::vector<std::string> SplitLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Wraps the argument in single quotes for the shell. An embedded quote closes the quoting, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& argument) {
    std::string quoted = "'";
    for (const char c : argument)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::vector<std::string> ReadWith(const std::string& reader, const std::string& path,
                                  const std::string& extra) {
    int status = 0;
    // stderr is merged into stdout, so a failure's message includes the script's error output.
    const std::string output = cfbtest::RunCommand(
        "/usr/bin/python3 " ORVALIS_SOURCE_DIR "/tests/utilkit/table_file_readers.py " + reader +
            " " + Quoted(path) + (extra.empty() ? "" : " " + Quoted(extra)) + " 2>&1",
        &status);
    if (status != 0) {
        ADD_FAILURE() << "table_file_readers.py " << reader << " failed on " << path << ":\n"
                      << output;
        // The output comes back as the only line, so any expected-lines comparison fails and shows
        // it.
        return {output};
    }
    return SplitLines(output);
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix) {
    std::vector<std::string> matching;
    // A line shorter than prefix never matches, and an empty prefix matches every line.
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0)
            matching.push_back(line);
    return matching;
}

std::vector<BiffRecord> WorkbookRecords(const std::string& path) {
    std::vector<BiffRecord> records;
    for (const std::string& line : LinesStartingWith(ReadWith("xls-records", path), "record ")) {
        // Drops the 7 characters of "record ". The rest holds the offset in decimal, then the id
        // and the data in hex.
        std::istringstream fields(line.substr(7));
        BiffRecord record{};
        std::string id, hex;
        fields >> record.offset >> id >> hex;
        record.id = static_cast<uint16_t>(std::stoul(id, nullptr, 16));
        // The data is read as pairs of hex digits; an odd last digit is ignored, and missing data
        // gives no bytes.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            record.data.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        records.push_back(record);
    }
    return records;
}

// Puts the low byte first: 0x0809 gives 09 08.
Bytes Le16(std::initializer_list<uint16_t> values) {
    Bytes bytes;
    for (const uint16_t value : values) {
        bytes.push_back(static_cast<uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    return bytes;
}

Bytes operator+(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Bytes DoubleBytes(double value) {
    Bytes bytes(8);
    std::memcpy(bytes.data(), &value, 8); // the tests run on little-endian machines
    return bytes;
}

// Copies UTF-16 code units as they are, low byte first and with no byte-order mark; a surrogate
// pair gives 4 bytes.
Bytes Utf16Bytes(const std::u16string& text) {
    Bytes bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

std::u16string ReadUtf16File(const std::string& path) {
    const Bytes bytes = cfbtest::ReadWholeFile(path);
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    // An odd trailing byte is left out of the text and reported as a test failure.
    if (bytes.size() % 2 != 0)
        ADD_FAILURE() << path << " has an odd number of bytes";
    return text;
}

std::string ConvertWithLibreOffice(const std::string& path, const std::string& scratchFolder) {
    const std::string output = scratchFolder + "/converted";
    int status = 0;
    // 44: comma, 34: double quotes, 76: UTF-8.
    const std::string log = cfbtest::RunCommand(
        "HOME=" + Quoted(scratchFolder) + " soffice -env:UserInstallation=file://" + scratchFolder +
            "/profile --headless --convert-to " +
            Quoted("csv:Text - txt - csv (StarCalc):44,34,76") + " --outdir " + Quoted(output) +
            " " + Quoted(path) + " 2>&1",
        &status);
    const size_t slash = path.find_last_of('/');
    // LibreOffice names the CSV after the input without its extension: "/t/book.xls" gives "book".
    // Without a slash, npos + 1 wraps to 0, and "book.xls" still gives "book".
    const std::string name = path.substr(slash + 1, path.find_last_of('.') - slash - 1);
    std::ifstream converted(output + "/" + name + ".csv", std::ios::binary);
    // A nonzero status and a missing output file are both treated as failure.
    if (status != 0 || !converted) {
        ADD_FAILURE() << "LibreOffice did not convert " << path << " (status " << status << "):\n"
                      << log;
        return {};
    }
    // Opened in binary mode, so the CSV bytes come back unchanged.
    return std::string(std::istreambuf_iterator<char>(converted), std::istreambuf_iterator<char>());
}

} // namespace tabletest
