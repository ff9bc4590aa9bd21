/*
 * Gives the compound file tests their shared helpers: a scratch folder removed with its contents,
 * deterministic byte patterns, whole-file reads and writes, and a shell runner that captures a
 * command's output and exit status. PutStream and GetStream move whole streams through the
 * library's C API. The olefile comparison has two sides: DescribeWithOlefile runs a checker script
 * and splits what it prints into lines, and DescribeExpected builds the same lines from a list of
 * entries. A built-in SHA-256 and a JSON string writer let those expected lines match the script's
 * text exactly.
 */
#include "test_compound_file_support.h"

#include "text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace cfbtest {

// mkdtemp replaces the trailing XXXXXX in place, so the pattern is copied into a writable,
// null-terminated buffer. An unset or empty TMPDIR falls back to /tmp. If creation fails, the test
// is marked failed but goes on, and path_ stays empty.
TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/utilkit-cfb-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()))
        path_ = name.data();
    else
        ADD_FAILURE() << "cannot create a scratch folder from " << pattern;
}

// The error_code overload of remove_all keeps a failed cleanup from throwing out of a destructor.
// An empty path_, left by a failed constructor, skips removal entirely.
TempFolder::~TempFolder() {
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

// Sorted so that callers can compare listings regardless of the order the directory iterator
// yields.
std::vector<std::string> TempFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::u16string U16(const std::string& utf8) {
    return utilkit::Utf8ToUtf16(utf8);
}

// Deterministic, not random: the same size and seed always give the same bytes, and a shorter
// pattern is a prefix of a longer one with the same seed. The seed is mixed into a 32-bit state,
// and each byte is the top byte of the state after one xorshift step with shifts 13, 17 and 5.
Bytes PatternBytes(size_t size, uint32_t seed) {
    Bytes bytes(size);
    uint32_t state = seed * 2654435761u + 0x9E3779B9u;
    for (size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// A missing or unreadable file yields an empty vector, since the stream is then at end from the
// start.
Bytes ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates any existing file, so a fixture written over a longer earlier one leaves no old bytes
// behind.
void WriteWholeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

namespace {

// FIPS 180-4 SHA-256, enough to compare stream contents with what python's
// hashlib reports.
class Sha256 {
public:
    // Bytes are buffered into 64-byte blocks, and each full block is compressed at once. length_
    // counts every byte passed in, across all calls.
    void Update(const uint8_t* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            block_[blockLength_++] = data[i];
            if (blockLength_ == 64) {
                Compress();
                blockLength_ = 0;
            }
        }
        length_ += size;
    }

    std::string HexDigest() {
        // The bit length is taken before padding, because the padding bytes below also go through
        // Update and raise length_.
        const uint64_t bits = length_ * 8;
        const uint8_t one = 0x80;
        Update(&one, 1);
        const uint8_t zero = 0;
        // Zeros go in until 56 bytes of the block are filled, leaving 8 for the length. If the
        // 0x80 byte landed at offset 56 or later, the loop fills the block, compresses it and pads
        // a new one.
        while (blockLength_ != 56)
            Update(&zero, 1);
        uint8_t tail[8];
        // The message length in bits is appended big-endian, most significant byte first.
        for (int i = 0; i < 8; ++i)
            tail[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
        Update(tail, 8);
        std::string hex;
        char digits[9];
        for (uint32_t word : state_) {
            std::snprintf(digits, sizeof digits, "%08x", word);
            hex += digits;
        }
        return hex;
    }

private:
    // Rotate right. Every call here passes n between 2 and 25, so the shift by 32 - n stays in
    // range.
    static uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    void Compress() {
        static constexpr std::array<uint32_t, 64> k = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
            0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
            0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
            0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
            0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
            0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
            0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
            0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
            0xc67178f2};
        uint32_t w[64];
        // The block is read as sixteen big-endian 32-bit words, which the loop below extends to
        // the 64-word message schedule.
        for (int i = 0; i < 16; ++i)
            w[i] = (uint32_t{block_[4 * i]} << 24) | (uint32_t{block_[4 * i + 1]} << 16) |
                   (uint32_t{block_[4 * i + 2]} << 8) | block_[4 * i + 3];
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
        uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
        // The 64 rounds work on copies of the state. The results are added back into state_
        // afterwards, so every block builds on the chain value left by the one before.
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) +
                                ((e & f) ^ (~e & g)) + k[i] + w[i];
            const uint32_t t2 =
                (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state_[0] += a;
        state_[1] += b;
        state_[2] += c;
        state_[3] += d;
        state_[4] += e;
        state_[5] += f;
        state_[6] += g;
        state_[7] += h;
    }

    std::array<uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint8_t block_[64] = {};
    size_t blockLength_ = 0;
    uint64_t length_ = 0;
};

// A JSON string as python's json.dumps writes it (ensure_ascii).
std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    char escape[8];
    for (char16_t unit : U16(utf8)) {
        if (unit == u'"' || unit == u'\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit == u'\n' || unit == u'\r' || unit == u'\t' || unit == u'\b' ||
                   unit == u'\f') {
            // The table holds pairs of escape letter and character: the matching character's
            // letter is appended after the backslash.
            const char* shortForms = "n\nr\rt\tb\bf\f";
            out += '\\';
            for (const char* p = shortForms; *p; p += 2)
                if (p[1] == static_cast<char>(unit))
                    out += p[0];
        } else if (unit < 0x20 || unit > 0x7E) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
            out += escape;
        } else {
            out += static_cast<char>(unit);
        }
    }
    return out + "\"";
}

} // namespace

std::string Sha256Hex(const Bytes& bytes) {
    Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return hash.HexDigest();
}

// Runs the command through the shell and captures only its standard output; callers that want
// stderr add 2>&1 themselves. status is -1 when popen fails or the child did not exit normally,
// and otherwise it is the exit code.
std::string RunCommand(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return output;
    }
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

// Succeeds only when the stream was created and every byte was written. The size is cut to 32 bits
// for the API.
bool PutStream(UKStorage* storage, const std::string& name, const Bytes& bytes) {
    UKStream* stream = CreateStream(storage, U16(name).c_str());
    if (!stream)
        return false;
    const uint32_t written = FIOLEWrite(stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
    CloseStream(&stream);
    return written == bytes.size();
}

// Reads in chunks of piece bytes until a read returns 0, so callers can pick odd sizes that cross
// sector boundaries. A stream that will not open gives empty bytes, and opened, if given, reports
// which case it was.
Bytes GetStream(UKStorage* storage, const std::string& name, bool* opened, uint32_t piece) {
    Bytes bytes;
    UKStream* stream = OpenStream(storage, U16(name).c_str());
    if (opened)
        *opened = stream != nullptr;
    if (!stream)
        return bytes;
    Bytes buffer(piece);
    uint32_t got;
    while ((got = FIOLERead(stream, buffer.data(), piece)) > 0)
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
    CloseStream(&stream);
    return bytes;
}

// A class id of all zeros gives the empty string, the same text the expected descriptions use for
// an entry without a class. Any other class id is printed as uppercase hex groups joined by
// dashes, with no braces.
std::string ClassIdText(const UKGuid& guid) {
    bool null = guid.data1 == 0 && guid.data2 == 0 && guid.data3 == 0;
    for (uint8_t byte : guid.data4)
        null = null && byte == 0;
    if (null)
        return "";
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.data1,
                  guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2],
                  guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    return text;
}

// entries is taken by value, so the sort leaves the caller's list alone. Paths are sorted by plain
// byte comparison of their UTF-8 text. The lines are the root first, then one line per storage or
// stream with its keys in alphabetical order, and last the line reporting that the sibling trees
// passed the red-black check.
std::vector<std::string> DescribeExpected(const std::string& rootClassId, int sectorSize,
                                          std::vector<ExpectedEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const ExpectedEntry& a, const ExpectedEntry& b) { return a.path < b.path; });
    std::vector<std::string> lines;
    lines.push_back("{\"clsid\": " + JsonString(rootClassId) +
                    ", \"path\": \"\", \"sector_size\": " + std::to_string(sectorSize) +
                    ", \"type\": \"root\"}");
    for (const ExpectedEntry& entry : entries) {
        if (entry.isStorage)
            lines.push_back("{\"clsid\": " + JsonString(entry.classId) +
                            ", \"path\": " + JsonString(entry.path) + ", \"type\": \"storage\"}");
        else
            lines.push_back("{\"path\": " + JsonString(entry.path) + ", \"sha256\": \"" +
                            Sha256Hex(entry.data) + "\", \"size\": " +
                            std::to_string(entry.data.size()) + ", \"type\": \"stream\"}");
    }
    lines.push_back("{\"rbtree\": \"ok\"}");
    return lines;
}

// Any nonzero exit, including a failed check inside the script, records a failure. The whole
// output is then returned as one line, so the comparison that follows fails and shows it.
std::vector<std::string> DescribeWithOlefile(const std::string& path) {
    int status = 0;
    const std::string output =
        RunCommand("/usr/bin/python3 " ORVALIS_SOURCE_DIR "/tests/utilkit/olefile_check.py '" +
                       path + "' 2>&1",
                   &status);
    if (status != 0) {
        ADD_FAILURE() << "olefile_check.py failed on " << path << ":\n" << output;
        return {output};
    }
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits the output at each newline. A trailing newline adds no empty last line, and a last
    // line without one is still kept.
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        lines.push_back(output.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

} // namespace cfbtest
