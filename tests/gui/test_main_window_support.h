// A clean program state for window tests: fresh settings and document, the
// options file in a private config folder, and prompts that answer without
// windows and keep what they were asked.
#pragma once

#include "lists/list_entries.h"
#include "lists/list_file.h"
#include "model/document.h"
#include "model/settings.h"
#include "model/undo_stack.h"
#include "shell/ui/main_window.h"
#include "widgets/program_prompts.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

class ProgramStateTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        hadConfig_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", folder_.filePath(QStringLiteral("config")).toUtf8());
        ResetProcessSettings();
        ResetProcessDocument();
        ResetProcessList();
        ClearUndo();
        ClearFieldAlert();
        ProgramPrompts& prompts = TheProgramPrompts();
        prompts.warning = [this](const QString& text) { warnings_ << text; };
        prompts.askSaveChanges = [this] {
            ++saveQuestions_;
            return DiscardAnswer::No;
        };
        prompts.askYesNo = [](const QString&) { return false; };
        prompts.askSaveList = [this](bool, bool&) {
            ++listQuestions_;
            return SaveAnswer::No;
        };
    }
    void TearDown() override {
        UseMessageBoxPrompts();
        ResetProcessDocument();
        ResetProcessList();
        ClearUndo();
        ResetProcessSettings();
        if (hadConfig_)
            qputenv("XDG_CONFIG_HOME", savedConfig_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    static QString SampleImage(const char* name) {
        return QStringLiteral(ORVALIS_SOURCE_DIR "/app/resources/sample-images/") +
               QString::fromLatin1(name);
    }
    QString temporaryPath(const QString& name) const { return folder_.filePath(name); }

    // The image bytes row by row without the row padding.
    static QByteArray Pixels(const QImage& image) {
        QByteArray bytes;
        for (int y = 0; y < image.height(); ++y)
            bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 3);
        return bytes;
    }

    QTemporaryDir folder_;
    QStringList warnings_;
    int saveQuestions_ = 0;
    int listQuestions_ = 0;

private:
    QByteArray savedConfig_;
    bool hadConfig_ = false;
};

// A main window, shown and exposed, over the clean program state.
class ShownMainWindowTest : public ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        window_ = std::make_unique<MainWindow>();
        window_->resize(1200, 800);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        window_.reset();
        ProgramStateTest::TearDown();
    }

    void openSample(const char* name) {
        window_->openCommandLine({QStringLiteral("orvalis"), SampleImage(name)});
        ASSERT_TRUE(TheDocument().hasImage()) << warnings_.join(QLatin1Char('\n')).toStdString();
    }

    // A list file of one row with this label in the temporary folder; the
    // list itself is emptied again. Empty when it could not be saved.
    QString SavedOneRowList(const QString& label, const char* fileName) {
        ListEntry entry;
        entry.identifier = QUuid::createUuid();
        entry.label = label;
        TheMeasurementsList().addOrUpdate(entry);
        const QString path = temporaryPath(QString::fromUtf8(fileName));
        const bool saved = SaveListFile(path);
        EXPECT_TRUE(saved);
        ResetProcessList();
        return saved ? path : QString();
    }

    std::unique_ptr<MainWindow> window_;
};
