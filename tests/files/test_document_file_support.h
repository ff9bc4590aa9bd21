// Shared by the document-file tests: a fresh process state, captured
// messages, a temporary folder, and ways to write and read compound files.
#pragma once

#include "core/document_fixture.h"
#include "document/document_file.h"
#include "document/document_operations.h"
#include "document/image_import.h"
#include "model/image_messages.h"
#include "support/run_program.h"
#include "utilkit/utilkit.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <cstring>
#include <map>
#include <string>
#include <vector>

class DocumentFileTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        TheDocumentFileHooks() = DocumentFileHooks();
        TheDocumentFileHooks().showMessage = [this](const QString& text) {
            messages.push_back(text);
        };
    }
    void TearDown() override {
        TheDocumentFileHooks() = DocumentFileHooks();
        DocumentTest::TearDown();
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    // Opens a document file as the Open command does: a reset document, the
    // streams, then the image normalised to the stored size.
    static bool Load(const QString& file, bool restore = false) {
        ResetDocument(false);
        TheDocument().modified = false; // as every loader does after its reset
        bool isStorage = false;
        UKStorage* storage = OpenStorage(file.toStdU16String().c_str(), &isStorage);
        if (!storage)
            return false;
        const bool read = ReadDocumentStreams(storage, restore);
        CloseStorage(&storage);
        if (read)
            NormaliseImage();
        return read;
    }

    // A compound file holding exactly these streams.
    static void WriteStreams(const QString& file,
                             const std::map<std::u16string, QByteArray>& streams) {
        UKStorage* storage = CreateStorage(file.toStdU16String().c_str());
        ASSERT_NE(storage, nullptr);
        for (const auto& [name, bytes] : streams) {
            UKStream* stream = CreateStream(storage, name.c_str());
            ASSERT_NE(stream, nullptr);
            ASSERT_EQ(FIOLEWrite(stream, bytes.constData(), static_cast<uint32_t>(bytes.size())),
                      static_cast<uint32_t>(bytes.size()));
            CloseStream(&stream);
        }
        ASSERT_TRUE(CommitStorage(storage));
        CloseStorage(&storage);
    }

    static QByteArray ReadStream(const QString& file, const char16_t* name) {
        bool isStorage = false;
        UKStorage* storage = OpenStorage(file.toStdU16String().c_str(), &isStorage);
        if (!storage)
            return {};
        QByteArray bytes;
        if (UKStream* stream = OpenStream(storage, name)) {
            bytes.resize(FIOLEFileSize(stream));
            bytes.resize(FIOLERead(stream, bytes.data(), static_cast<uint32_t>(bytes.size())));
            CloseStream(&stream);
        }
        CloseStorage(&storage);
        return bytes;
    }

    static QByteArray Png(const QImage& image) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }

    // Runs a program; its standard output, or nothing when it failed.
    static QByteArray Run(const QString& program, const QStringList& arguments,
                          const QString& workingFolder = {}) {
        return RunProgram(program, arguments, workingFolder);
    }

    QTemporaryDir folder;
    std::vector<QString> messages;
};

// Little-endian record bytes written without the program's record writer, so
// that what the reader accepts is checked against an independent encoding.
struct HandRecords {
    QByteArray bytes;

    HandRecords& raw(uint16_t tag, const QByteArray& data, int lengthField = -1) {
        const uint16_t length = static_cast<uint16_t>(lengthField < 0 ? data.size() : lengthField);
        bytes.append(char(length & 0xFF)).append(char(length >> 8));
        bytes.append(char(tag & 0xFF)).append(char(tag >> 8));
        bytes.append(data);
        return *this;
    }
    template <typename T> HandRecords& value(uint16_t tag, T v) {
        QByteArray data(sizeof(T), 0);
        std::memcpy(data.data(), &v, sizeof(T));
        return raw(tag, data);
    }
    HandRecords& text(uint16_t tag, const QString& s) {
        QByteArray data;
        for (QChar c : s)
            data.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        data.append(2, '\0');
        return raw(tag, data);
    }
    HandRecords& points(uint16_t tag, std::initializer_list<double> xy) {
        QByteArray data;
        for (double v : xy)
            data.append(reinterpret_cast<const char*>(&v), 8);
        return raw(tag, data);
    }
};

// Image imports with their warnings collected in `messages` and no import
// hooks (no barcode scan, no contrast repair).
class ImportMessagesTest : public DocumentFileTest {
protected:
    void SetUp() override {
        DocumentFileTest::SetUp();
        TheImportHooks() = ImportHooks{};
        SetImageMessageSink([this](const QString& text) { messages.push_back(text); });
    }
    void TearDown() override {
        SetImageMessageSink(nullptr);
        TheImportHooks() = ImportHooks{};
        DocumentFileTest::TearDown();
    }
};
