/*
 * Converts the compound-file header and the 128-byte directory entry between their structs and the
 * little-endian bytes on disk, using the Load and Store helpers from cfb_format.h. Each encoder
 * first zeroes its whole output block, so reserved bytes and the class id at header offset 8 come
 * out as zero. The decoders read only the fields they fill and leave everything else alone.
 * Neither side validates values: what is stored is what comes back.
 */
#include "cfb/cfb_format.h"

#include <algorithm>
#include <cstring>

namespace utilkit::cfb {

bool HasSignature(const uint8_t* bytes, size_t size) {
    // The size test comes first so std::equal never reads past a buffer shorter than the eight
    // signature bytes.
    return size >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), bytes);
}

void EncodeHeader(const Header& header, uint8_t* out) {
    // The zeroing is what writes the header class id, the reserved bytes and the name terminator;
    // none of them is stored explicitly below.
    std::memset(out, 0, kHeaderSize);
    std::copy(kSignature.begin(), kSignature.end(), out);
    // Offset 8: header class id, always zero.
    Store16(out + 24, header.minorVersion);
    Store16(out + 26, header.majorVersion);
    Store16(out + 28, header.byteOrder);
    Store16(out + 30, header.sectorShift);
    Store16(out + 32, header.miniSectorShift);
    // Offset 34: six reserved bytes.
    Store32(out + 40, header.directorySectorCount);
    Store32(out + 44, header.fatSectorCount);
    Store32(out + 48, header.firstDirectorySector);
    Store32(out + 52, header.transactionSignature);
    Store32(out + 56, header.miniStreamCutoff);
    Store32(out + 60, header.firstMiniFatSector);
    Store32(out + 64, header.miniFatSectorCount);
    Store32(out + 68, header.firstDifatSector);
    Store32(out + 72, header.difatSectorCount);
    // 109 four-byte entries starting at offset 76 end at 76 + 436 = 512, exactly kHeaderSize.
    for (size_t i = 0; i < kHeaderDifatEntries; ++i)
        Store32(out + 76 + 4 * i, header.difat[i]);
}

// No signature, version or shift check is made here; callers decide whether the decoded values are
// usable.
Header DecodeHeader(const uint8_t* in) {
    Header header;
    header.minorVersion = Load16(in + 24);
    header.majorVersion = Load16(in + 26);
    header.byteOrder = Load16(in + 28);
    header.sectorShift = Load16(in + 30);
    header.miniSectorShift = Load16(in + 32);
    header.directorySectorCount = Load32(in + 40);
    header.fatSectorCount = Load32(in + 44);
    header.firstDirectorySector = Load32(in + 48);
    header.transactionSignature = Load32(in + 52);
    header.miniStreamCutoff = Load32(in + 56);
    header.firstMiniFatSector = Load32(in + 60);
    header.miniFatSectorCount = Load32(in + 64);
    header.firstDifatSector = Load32(in + 68);
    header.difatSectorCount = Load32(in + 72);
    for (size_t i = 0; i < kHeaderDifatEntries; ++i)
        header.difat[i] = Load32(in + 76 + 4 * i);
    return header;
}

void EncodeDirectoryEntry(const DirectoryEntry& entry, std::u16string_view name, uint8_t* out) {
    std::memset(out, 0, kDirectoryEntrySize);
    // Names are cut to 31 units, so the 64-byte name field always keeps room for a zero
    // terminator, which the memset has already written.
    const size_t length = std::min(name.size(), kMaxNameLength);
    for (size_t i = 0; i < length; ++i)
        Store16(out + 2 * i, name[i]);
    // The length field counts bytes including the terminator; an unused entry has 0.
    Store16(out + 64, length == 0 ? 0 : static_cast<uint16_t>(2 * (length + 1)));
    out[66] = static_cast<uint8_t>(entry.type);
    out[67] = static_cast<uint8_t>(entry.color);
    Store32(out + 68, entry.leftSibling);
    Store32(out + 72, entry.rightSibling);
    Store32(out + 76, entry.child);
    std::copy(entry.classId.begin(), entry.classId.end(), out + 80);
    Store32(out + 96, entry.stateBits);
    Store64(out + 100, entry.creationTime);
    Store64(out + 108, entry.modifiedTime);
    Store32(out + 116, entry.startSector);
    Store64(out + 120, entry.size);
}

DirectoryEntry DecodeDirectoryEntry(const uint8_t* in) {
    DirectoryEntry entry;
    // Reading stops at the first zero unit or after 31 units; the stored length at offset 64 is
    // never consulted.
    for (size_t i = 0; i < kMaxNameLength; ++i) {
        const char16_t unit = Load16(in + 2 * i);
        if (unit == 0)
            break;
        entry.name.push_back(unit);
    }
    // The byte is cast without a range check, so an unknown type value passes through unchanged.
    entry.type = static_cast<EntryType>(in[66]);
    // Only 0 decodes as Red; any other byte becomes Black.
    entry.color = in[67] == 0 ? Color::Red : Color::Black;
    entry.leftSibling = Load32(in + 68);
    entry.rightSibling = Load32(in + 72);
    entry.child = Load32(in + 76);
    std::copy(in + 80, in + 96, entry.classId.begin());
    entry.stateBits = Load32(in + 96);
    entry.creationTime = Load64(in + 100);
    entry.modifiedTime = Load64(in + 108);
    entry.startSector = Load32(in + 116);
    entry.size = Load64(in + 120);
    return entry;
}

} // namespace utilkit::cfb
