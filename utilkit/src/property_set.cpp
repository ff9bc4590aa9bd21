// The property-set exports. A set lives in a stream of the storage named after
// its format id; writing reads the stream, merges the new values into it and
// replaces the stream as a whole.
#include "fio_error.h"
#include "property_set_format.h"
#include "utilkit/utilkit.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <vector>

// Owns a set returned by PropSetRead until PropSetFree. The values vector is filled completely
// before any view is made, so the text and data pointers that ToC copies into views stay valid for
// the set's lifetime.
struct UKPropertySet {
    std::vector<utilkit::propset::Property> values;
    std::vector<UKProperty> views; // point into values, which never change afterwards
};

// A format id callers can pass to PropSetWrite and PropSetRead; PropertySetStreamName derives the
// stream name from it.
extern "C" const UKGuid FMTID_SummaryInformation = {
    0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};

namespace {

using utilkit::propset::Property;
using utilkit::propset::Section;

// Seconds from 1601-01-01 to 1970-01-01, the two epochs.
constexpr int64_t kFileTimeEpochOffset = 11644473600;
// The highest id FromC accepts; anything above it falls in the range the caller may not write.
constexpr uint32_t kLastNormalId = 0x7FFFFFFF;

// Closes the held stream when the scope ends. close() lets WriteSet see the result of closing,
// which the destructor discards. Copying is deleted so two owners never close one stream.
class StreamCloser {
public:
    explicit StreamCloser(UKStream* stream) : stream_(stream) {}
    ~StreamCloser() {
        if (stream_)
            CloseStream(&stream_);
    }
    StreamCloser(const StreamCloser&) = delete;
    StreamCloser& operator=(const StreamCloser&) = delete;
    UKStream* get() const { return stream_; }
    bool close() { return CloseStream(&stream_); }

private:
    UKStream* stream_;
};

// Only the normal ids: the dictionary, the code page and the ids from
// 0x80000000 on (locale, behaviour, reserved) are the library's business.
std::optional<Property> FromC(const UKProperty& source) {
    // A single rejected property makes WriteSet fail before the storage is touched. For example,
    // id 5 with an interpreted type passes, while id 1 or 0x80000000 returns nullopt.
    if (source.id < 2 || source.id > kLastNormalId ||
        !utilkit::propset::IsInterpretedType(source.type))
        return std::nullopt;
    // A VT_I2 value outside the 16-bit range is refused rather than cut: 40000 fails, -32768
    // passes.
    if (source.type == UK_VT_I2 && (source.integer < INT16_MIN || source.integer > INT16_MAX))
        return std::nullopt;
    Property property;
    property.id = source.id;
    property.type = source.type;
    property.integer = source.integer;
    property.filetime = source.filetime;
    if (source.text)
        property.text = source.text;
    property.clipFormat = source.clipFormat;
    // Only clipboard properties carry bytes. A size of 0 gives empty data even when data is null;
    // a positive size with null data is refused.
    if (source.type == UK_VT_CF && source.size > 0) {
        if (!source.data)
            return std::nullopt;
        const auto* data = static_cast<const uint8_t*>(source.data);
        property.data.assign(data, data + source.size);
    }
    return property;
}

// The view borrows source's storage. An empty text gives an empty C string rather than null, and
// empty data gives null with size 0.
UKProperty ToC(const Property& source) {
    UKProperty view{};
    view.id = source.id;
    view.type = source.type;
    view.integer = source.integer;
    view.filetime = source.filetime;
    view.text = source.text.c_str();
    view.clipFormat = source.clipFormat;
    view.data = source.data.empty() ? nullptr : source.data.data();
    view.size = static_cast<uint32_t>(source.data.size());
    return view;
}

// The whole stream, or nothing when it is larger than any set we accept or
// cannot be read to its end.
std::optional<std::vector<uint8_t>> ReadWholeStream(UKStream* stream) {
    // The size is checked before the vector is allocated, so a stream that claims to be huge costs
    // no memory.
    const uint32_t size = FIOLEFileSize(stream);
    if (size > utilkit::propset::kMaxStreamSize)
        return std::nullopt;
    std::vector<uint8_t> bytes(size);
    // A short read counts as unreadable; both callers report it as a corrupt docfile.
    if (size > 0 && FIOLERead(stream, bytes.data(), size) != size)
        return std::nullopt;
    return bytes;
}

// The new contents of the set's stream: the old stream with the set merged,
// or a new stream. Nothing when the old stream is malformed.
std::optional<std::vector<uint8_t>> MergedStream(const std::vector<uint8_t>* existing,
                                                 const UKGuid& formatId,
                                                 const std::vector<Property>& updates) {
    Section section;
    section.formatId = formatId;
    // Without an old stream, the new stream holds just this set's section built from the updates.
    if (!existing) {
        utilkit::propset::MergeProperties(section, updates);
        return utilkit::propset::WritePropertySet(section);
    }
    const auto layout = utilkit::propset::ParseStreamLayout(*existing);
    if (!layout)
        return std::nullopt;
    // Only the first section with this format id is decoded. When none matches, section keeps only
    // the format id and receives the updates alone.
    for (const auto& old : layout->sections) {
        if (utilkit::propset::SameGuid(old.formatId, formatId)) {
            std::optional<Section> decoded = utilkit::propset::DecodeSection(formatId, old.bytes);
            if (!decoded)
                return std::nullopt;
            section = std::move(*decoded);
            break;
        }
    }
    utilkit::propset::MergeProperties(section, updates);
    return utilkit::propset::ReplaceSection(*existing, section);
}

bool WriteSet(UKStorage* storage, const UKGuid& formatId, const UKProperty* properties,
              uint32_t count) {
    // Checked here so that a failure further on can only mean a bad old set.
    std::vector<Property> updates;
    updates.reserve(count);
    size_t payload = 0;
    // The payload total counts two bytes per text character plus clipboard bytes. It stops an
    // oversized update before any stream is read; three 1000-character texts add 6000.
    for (uint32_t i = 0; i < count; ++i) {
        std::optional<Property> property = FromC(properties[i]);
        if (!property)
            return false;
        payload += property->text.size() * 2 + property->data.size();
        if (payload > utilkit::propset::kMaxStreamSize)
            return false;
        updates.push_back(std::move(*property));
    }

    const std::u16string name = utilkit::propset::PropertySetStreamName(formatId);
    std::optional<std::vector<uint8_t>> existing;
    {
        // The inner scope closes the old stream before CreateStream opens the same name again. A
        // missing stream means a new set; any other open failure keeps the error OpenStream left.
        StreamCloser old(OpenStream(storage, name.c_str()));
        if (old.get()) {
            existing = ReadWholeStream(old.get());
            if (!existing) {
                utilkit::SetStorageError(STG_E_DOCFILECORRUPT);
                return false;
            }
        } else if (GetFIOErrorCode() != STG_E_FILENOTFOUND) {
            return false;
        }
    }

    const std::optional<std::vector<uint8_t>> merged =
        MergedStream(existing ? &*existing : nullptr, formatId, updates);
    if (!merged) {
        // The old set cannot be read; it is left as it is.
        utilkit::SetStorageError(STG_E_DOCFILECORRUPT);
        return false;
    }
    // A merged stream over the limit returns false with the error code cleared, unlike the corrupt
    // and I/O cases.
    if (merged->size() > utilkit::propset::kMaxStreamSize) {
        utilkit::ClearFIOError();
        return false;
    }

    // Both the byte count and the close result must succeed. A short write still closes the stream
    // through close().
    StreamCloser stream(CreateStream(storage, name.c_str()));
    if (!stream.get())
        return false;
    const auto size = static_cast<uint32_t>(merged->size());
    const bool written = FIOLEWrite(stream.get(), merged->data(), size) == size;
    if (!stream.close() || !written)
        return false;
    utilkit::ClearFIOError();
    return true;
}

// A missing stream keeps OpenStream's error, an unreadable or malformed one sets
// STG_E_DOCFILECORRUPT, and a stream without this format id sets STG_E_FILENOTFOUND.
UKPropertySet* ReadSet(UKStorage* storage, const UKGuid& formatId) {
    const std::u16string name = utilkit::propset::PropertySetStreamName(formatId);
    std::optional<std::vector<uint8_t>> bytes;
    {
        StreamCloser stream(OpenStream(storage, name.c_str()));
        if (!stream.get())
            return nullptr;
        bytes = ReadWholeStream(stream.get());
    }
    if (!bytes) {
        utilkit::SetStorageError(STG_E_DOCFILECORRUPT);
        return nullptr;
    }
    const auto layout = utilkit::propset::ParseStreamLayout(*bytes);
    if (!layout) {
        utilkit::SetStorageError(STG_E_DOCFILECORRUPT);
        return nullptr;
    }
    std::optional<Section> section;
    for (const auto& candidate : layout->sections) {
        if (utilkit::propset::SameGuid(candidate.formatId, formatId)) {
            section = utilkit::propset::DecodeSection(formatId, candidate.bytes);
            if (!section) {
                utilkit::SetStorageError(STG_E_DOCFILECORRUPT);
                return nullptr;
            }
            break;
        }
    }
    if (!section) {
        // The stream holds other sets only.
        utilkit::SetStorageError(STG_E_FILENOTFOUND);
        return nullptr;
    }

    auto set = std::make_unique<UKPropertySet>();
    // Properties that IsInterpreted refuses are dropped, so PropSetCount can be smaller than the
    // section's property count.
    for (Property& property : section->properties)
        if (utilkit::propset::IsInterpreted(property))
            set->values.push_back(std::move(property));
    set->views.reserve(set->values.size());
    for (const Property& property : set->values)
        set->views.push_back(ToC(property));
    utilkit::ClearFIOError();
    // Ownership passes to the caller, who must release the set with PropSetFree.
    return set.release();
}

} // namespace

extern "C" {

bool PropSetWrite(UKStorage* storage, const UKGuid* formatId, const UKProperty* properties,
                  uint32_t count) {
    // The error is cleared first, so a refused argument returns false with no error code. Only
    // allocation failure is turned into an error code here; other exceptions are not caught.
    utilkit::ClearFIOError();
    if (!storage || !formatId || (count > 0 && !properties))
        return false;
    try {
        return WriteSet(storage, *formatId, properties, count);
    } catch (const std::bad_alloc&) {
        utilkit::SetStorageError(STG_E_INSUFFICIENTMEMORY);
        return false;
    }
}

UKPropertySet* PropSetRead(UKStorage* storage, const UKGuid* formatId) {
    utilkit::ClearFIOError();
    if (!storage || !formatId)
        return nullptr;
    try {
        return ReadSet(storage, *formatId);
    } catch (const std::bad_alloc&) {
        utilkit::SetStorageError(STG_E_INSUFFICIENTMEMORY);
        return nullptr;
    }
}

// A null set counts as empty.
uint32_t PropSetCount(const UKPropertySet* set) {
    return set ? static_cast<uint32_t>(set->views.size()) : 0;
}

// Indexes follow the order of the decoded section, minus the dropped properties; an index past the
// end gives null.
const UKProperty* PropSetAt(const UKPropertySet* set, uint32_t index) {
    if (!set || index >= set->views.size())
        return nullptr;
    return &set->views[index];
}

// Returns the first view with the id, or null when none has it or the set is null.
const UKProperty* PropSetFind(const UKPropertySet* set, uint32_t id) {
    if (!set)
        return nullptr;
    for (const UKProperty& property : set->views)
        if (property.id == id)
            return &property;
    return nullptr;
}

// The caller's handle is set to null, so a second call with the same variable deletes nothing.
void PropSetFree(UKPropertySet** set) {
    if (!set)
        return;
    delete *set;
    *set = nullptr;
}

// Gives 100-nanosecond ticks since 1601. For tv_sec 0 and tv_nsec 500, the result is 11644473600 ×
// 10^7 + 5 = 116444736000000005.
uint64_t FileTimeNow(void) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t seconds = static_cast<int64_t>(now.tv_sec) + kFileTimeEpochOffset;
    return static_cast<uint64_t>(seconds) * 10000000u + static_cast<uint64_t>(now.tv_nsec) / 100u;
}

} // extern "C"
