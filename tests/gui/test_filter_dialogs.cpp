// The filter dialog (ten neighbourhood filters, Sharpen, Emboss) and the
// Canny dialog, opened from the menu commands of the main window and driven
// with key and mouse events: what each kind shows, what Preview and OK leave
// in the image (the core operation run directly on a copy is the oracle),
// that Cancel and Undo give the image back byte for byte, and what refused
// numbers do.
#include "test_image_dialogs_support.h"
#include "test_main_window_support.h"

#include "document/undo_command.h"
#include "imaging/canny_command.h"
#include "imaging/filter_commands.h"
#include "imaging/pixel_access.h"
#include "imaging/ui/canny_dialog.h"
#include "imaging/ui/filter_dialog.h"
#include "shell/help_topics.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

using namespace image_dialogs;

class FilterDialogTest : public ShownMainWindowTest {
protected:
    void SetUp() override {
        ShownMainWindowTest::SetUp();
        openSample("ihc-micrograph.jpg");
        // F1 is answered without a window; LastHelpTopic keeps the topic.
        SetHelpTopicViewer([](int, const QString&) {});
        ResetLastHelpTopic();
        original_ = TheDocument().image.copy();
    }

    // The image the filter gives when run directly from the original.
    QImage Filtered(const FilterRequest& request) const {
        QImage result = original_.copy();
        const std::optional<ConstPixelView> source = ReadPixels(original_);
        const std::optional<PixelView> destination = LockPixels(result, PixelAccess::Write);
        EXPECT_TRUE(source && destination);
        if (source && destination) {
            EXPECT_TRUE(RunFilter(request, *source, *destination));
        }
        return result;
    }
    QImage Edges(const CannyParameters& parameters) const {
        QImage result = original_.copy();
        const std::optional<ConstPixelView> source = ReadPixels(original_);
        const std::optional<PixelView> destination = LockPixels(result, PixelAccess::Write);
        EXPECT_TRUE(source && destination);
        if (source && destination) {
            EXPECT_TRUE(DetectEdgesInto(*source, *destination, parameters));
        }
        return result;
    }
    static QByteArray Shown() { return Pixels(TheDocument().image); }

    QImage original_;
};

// Every kind: the title, the size field, the second field or check box as
// the kind has it, and F1 showing the kind's page.
TEST_F(FilterDialogTest, EachKindShowsItsFieldsAndHelp) {
    int kinds = 0;
    for (const CommandInfo& info : CommandTable()) {
        const FilterKindInfo* filter = FindFilterKind(info.id);
        if (!filter || info.menu != MenuId::Image)
            continue;
        ++kinds;
        SCOPED_TRACE(filter->dialogTitle);
        ResetLastHelpTopic();
        int opened = 0;
        WhenOpen<FilterDialog>(
            [filter](FilterDialog& dialog) {
                EXPECT_EQ(dialog.windowTitle(), QString::fromLatin1(filter->dialogTitle));
                QSpinBox* size = dialog.sizeField();
                EXPECT_EQ(size->minimum(), 3);
                EXPECT_EQ(size->maximum(), 99);
                EXPECT_EQ(size->value(), 3);
                const bool number = filter->second != FilterSecondField::None &&
                                    filter->second != FilterSecondField::ColourEmboss;
                ASSERT_EQ(dialog.secondField() != nullptr, number);
                if (number) {
                    EXPECT_EQ(dialog.secondLabel()->text(),
                              QString::fromLatin1(filter->secondLabel));
                    EXPECT_EQ(dialog.secondField()->minimum(), filter->secondMinimum);
                    EXPECT_EQ(dialog.secondField()->maximum(), filter->secondMaximum);
                    EXPECT_EQ(dialog.secondField()->value(), filter->secondInitial);
                }
                const bool emboss = filter->kind == FilterKind::Emboss;
                ASSERT_EQ(dialog.colourEmbossBox() != nullptr, emboss);
                if (emboss) {
                    EXPECT_EQ(dialog.colourEmbossBox()->text(), QStringLiteral("Color emboss"));
                }
                ASSERT_NE(dialog.previewButton(), nullptr);
                EXPECT_EQ(dialog.previewButton()->text(), QStringLiteral("&Preview"));
                // The visible labels: "Filter Size:" and the second one only.
                QStringList labels;
                for (const QLabel* label : dialog.findChildren<QLabel*>())
                    if (label->isVisible())
                        labels << label->text();
                QStringList expected{QStringLiteral("Filter Size:")};
                if (number)
                    expected << QString::fromLatin1(filter->secondLabel);
                EXPECT_EQ(labels, expected);
                QTest::keyClick(dialog.sizeField(), Qt::Key_F1);
            },
            &opened);
        ASSERT_TRUE(window_->runCommand(info.id));
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(HelpTopicPage(LastHelpTopic()).toStdString(), filter->helpTopic);
    }
    EXPECT_EQ(kinds, 12);
    // Nothing was kept.
    EXPECT_EQ(Shown(), Pixels(original_));
    EXPECT_EQ(UndoDepth(), 0);
}

// Values typed, Preview, OK: the image is what the filter gives for the
// values the fields stand for (an even size made odd and shown so), one undo
// entry holds the original, and Undo restores it.
TEST_F(FilterDialogTest, PreviewAndOkGiveTheFilterOfTheTypedValues) {
    struct Case {
        FilterKind kind;
        const char* size;   // typed; null keeps 3
        const char* second; // typed; null keeps the initial value
        bool colour;
        int shownSize;
        FilterRequest request;
    };
    const Case cases[] = {
        {FilterKind::ArithmeticMean, "4", nullptr, false, 5, {FilterKind::ArithmeticMean, 5}},
        {FilterKind::Median, nullptr, nullptr, false, 3, {FilterKind::Median, 3}},
        {FilterKind::Range, "8", nullptr, false, 9, {FilterKind::Range, 9}},
        {FilterKind::Sharpen, "3", "80", false, 3, {FilterKind::Sharpen, 3, 0, 0.8}},
        {FilterKind::YpMean, "5", "-2", false, 5, {FilterKind::YpMean, 5, -2}},
        {FilterKind::ContraharmonicMean,
         "3",
         "-1",
         false,
         3,
         {FilterKind::ContraharmonicMean, 3, 0, -1.0}},
        {FilterKind::Emboss, "7", nullptr, true, 7, {FilterKind::Emboss, 7, 0, 0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FilterKindInfoOf(c.kind).dialogTitle);
        const QByteArray expected = Pixels(Filtered(c.request));
        ASSERT_NE(expected, Pixels(original_));
        WhenOpen<FilterDialog>([&](FilterDialog& dialog) {
            if (c.size)
                Type(dialog.sizeField(), QString::fromLatin1(c.size));
            if (c.second)
                Type(dialog.secondField(), QString::fromLatin1(c.second));
            if (dialog.colourEmbossBox() && dialog.colourEmbossBox()->isChecked() != c.colour)
                Click(dialog.colourEmbossBox());
            Click(dialog.previewButton());
            EXPECT_EQ(dialog.sizeField()->text(), QString::number(c.shownSize));
            EXPECT_EQ(Shown(), expected);
            EXPECT_EQ(UndoDepth(), 0);
            EXPECT_TRUE(dialog.isVisible());
            Click(Button(dialog, QDialogButtonBox::Ok));
            EXPECT_FALSE(dialog.isVisible());
        });
        ASSERT_TRUE(window_->runCommand(static_cast<int>(c.kind)));
        EXPECT_EQ(Shown(), expected);
        EXPECT_TRUE(TheDocument().modified);
        ASSERT_EQ(UndoDepth(), 1);
        if (c.kind == FilterKind::Emboss) {
            EXPECT_EQ(TheSettings().colorEmboss, c.colour);
        }
        // Undo from the menu, as the user would.
        ASSERT_TRUE(window_->runCommand(command::Undo));
        EXPECT_EQ(Shown(), Pixels(original_));
        EXPECT_EQ(UndoDepth(), 0);
    }
}

// OK without Preview computes; OK after Preview with other values computes
// those, not the previewed ones.
TEST_F(FilterDialogTest, OkComputesTheFieldsAsTheyStandAtOk) {
    const QByteArray expected = Pixels(Filtered({FilterKind::Minimum, 5}));
    WhenOpen<FilterDialog>([&](FilterDialog& dialog) {
        Click(dialog.previewButton());
        EXPECT_EQ(Shown(), Pixels(Filtered({FilterKind::Minimum, 3})));
        Type(dialog.sizeField(), QStringLiteral("5"));
        Click(Button(dialog, QDialogButtonBox::Ok));
    });
    ASSERT_TRUE(window_->runCommand(static_cast<int>(FilterKind::Minimum)));
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(UndoDepth(), 1);
}

// Cancel after several previews, by the button and by Escape: the image
// byte for byte as before, no undo entry, `modified` as it was.
TEST_F(FilterDialogTest, CancelAfterPreviewsRestoresTheImage) {
    const std::function<void(QDialog&)> closers[] = {
        [](QDialog& dialog) { Click(Button(dialog, QDialogButtonBox::Cancel)); },
        [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
    };
    for (const auto& close : closers) {
        WhenOpen<FilterDialog>([&](FilterDialog& dialog) {
            Click(dialog.previewButton());
            Type(dialog.sizeField(), QStringLiteral("7"));
            Type(dialog.secondField(), QStringLiteral("100"));
            Click(dialog.previewButton());
            EXPECT_EQ(Shown(), Pixels(Filtered({FilterKind::Sharpen, 7, 0, 1.0})));
            close(dialog);
            EXPECT_FALSE(dialog.isVisible());
        });
        ASSERT_TRUE(window_->runCommand(static_cast<int>(FilterKind::Sharpen)));
        EXPECT_EQ(Shown(), Pixels(original_));
        EXPECT_EQ(UndoDepth(), 0);
        EXPECT_FALSE(TheDocument().modified);
    }
}

// The second field takes a minus sign only where the number is signed, and
// the size arrows step from odd size to odd size.
TEST_F(FilterDialogTest, FieldsTakeWhatTheirRangeAllows) {
    struct Case {
        FilterKind kind;
        const char* typed;
        int value;
    };
    const Case cases[] = {
        {FilterKind::YpMean, "-7", -7},
        {FilterKind::ContraharmonicMean, "-3", -3},
        {FilterKind::Sharpen, "-7", 7}, // the minus sign is refused
    };
    for (const Case& c : cases) {
        WhenOpen<FilterDialog>([&](FilterDialog& dialog) {
            Type(dialog.secondField(), QString::fromLatin1(c.typed));
            dialog.secondField()->interpretText();
            EXPECT_EQ(dialog.secondField()->value(), c.value) << c.typed;
        });
        ASSERT_TRUE(window_->runCommand(static_cast<int>(c.kind)));
    }
    WhenOpen<FilterDialog>([](FilterDialog& dialog) {
        QSpinBox* size = dialog.sizeField();
        QTest::keyClick(size, Qt::Key_Up);
        EXPECT_EQ(size->value(), 5);
        Type(size, QStringLiteral("10"));
        QTest::keyClick(size, Qt::Key_Up);
        EXPECT_EQ(size->value(), 11);
        Type(size, QStringLiteral("10"));
        QTest::keyClick(size, Qt::Key_Down);
        EXPECT_EQ(size->value(), 9);
        Type(size, QStringLiteral("98"));
        QTest::keyClick(size, Qt::Key_Up);
        QTest::keyClick(size, Qt::Key_Up);
        EXPECT_EQ(size->value(), 99);
    });
    ASSERT_TRUE(window_->runCommand(static_cast<int>(FilterKind::Median)));
}

// Emboss starts from the remembered "Color emboss" setting.
TEST_F(FilterDialogTest, EmbossStartsFromTheRememberedColourSetting) {
    for (const bool remembered : {false, true}) {
        TheSettings().colorEmboss = remembered;
        WhenOpen<FilterDialog>([&](FilterDialog& dialog) {
            EXPECT_EQ(dialog.colourEmbossBox()->isChecked(), remembered);
        });
        ASSERT_TRUE(window_->runCommand(static_cast<int>(FilterKind::Emboss)));
    }
}

// --- Canny ------------------------------------------------------------------------

TEST_F(FilterDialogTest, CannyShowsItsFieldsAndHelp) {
    int opened = 0;
    WhenOpen<CannyDialog>(
        [](CannyDialog& dialog) {
            EXPECT_EQ(dialog.field(CannyField::Sigma)->text(), QStringLiteral("1.2"));
            EXPECT_EQ(dialog.field(CannyField::Low)->text(), QStringLiteral("0.2"));
            EXPECT_EQ(dialog.field(CannyField::High)->text(), QStringLiteral("0.7"));
            QStringList labels;
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                labels << label->text();
            EXPECT_EQ(labels, (QStringList{QStringLiteral("Sigma"), QStringLiteral("Low threshold"),
                                           QStringLiteral("High threshold")}));
            EXPECT_EQ(dialog.previewButton()->text(), QStringLiteral("&Preview"));
            QTest::keyClick(dialog.field(CannyField::Low), Qt::Key_F1);
        },
        &opened);
    ASSERT_TRUE(window_->runCommand(command::CannyEdgeDetector));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(LastHelpTopic(), help_topic::Canny);
}

// Accepted values: Preview and OK leave the edge map of exactly those
// numbers; Undo restores the image.
TEST_F(FilterDialogTest, CannyPreviewAndOkGiveTheEdgesOfTheTypedValues) {
    struct Case {
        const char* sigma; // null: the field as it opens
        const char* low;
        const char* high;
        CannyParameters parameters;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, {1.2, 0.2, 0.7}},
        {"2.5", "0.4", "0.9", {2.5, 0.4, 0.9}},
        {" 0.8 ", "0.1", "0.5", {0.8, 0.1, 0.5}},
    };
    for (const Case& c : cases) {
        const QByteArray expected = Pixels(Edges(c.parameters));
        WhenOpen<CannyDialog>([&](CannyDialog& dialog) {
            const std::pair<CannyField, const char*> typed[] = {
                {CannyField::Sigma, c.sigma}, {CannyField::Low, c.low}, {CannyField::High, c.high}};
            for (const auto& [field, text] : typed)
                if (text)
                    Type(dialog.field(field), QString::fromLatin1(text));
            Click(dialog.previewButton());
            EXPECT_EQ(Shown(), expected);
            EXPECT_EQ(UndoDepth(), 0);
            Click(Button(dialog, QDialogButtonBox::Ok));
            EXPECT_FALSE(dialog.isVisible());
        });
        ASSERT_TRUE(window_->runCommand(command::CannyEdgeDetector));
        EXPECT_TRUE(LastFieldAlert().isEmpty()) << LastFieldAlert().toStdString();
        EXPECT_EQ(Shown(), expected);
        ASSERT_EQ(UndoDepth(), 1);
        ASSERT_TRUE(window_->runCommand(command::Undo));
        EXPECT_EQ(Shown(), Pixels(original_));
        EXPECT_EQ(UndoDepth(), 0);
    }
}

// Refused values: the message at the first refused field, Preview computing
// nothing, OK keeping the dialog open; Cancel then restores the image.
TEST_F(FilterDialogTest, CannyRefusesValuesItCannotUse) {
    struct Case {
        const char* sigma;
        const char* low;
        const char* high;
        CannyField field;
        const char* message;
    };
    const Case cases[] = {
        {"", "0.2", "0.7", CannyField::Sigma, CannySigmaMessage},
        {"wide", "0.2", "0.7", CannyField::Sigma, CannySigmaMessage},
        {"0", "0.2", "0.7", CannyField::Sigma, CannySigmaMessage},
        {"100.5", "0.2", "0.7", CannyField::Sigma, CannySigmaMessage},
        {"1.2", "-0.2", "0.7", CannyField::Low, CannyLowMessage},
        {"1.2", "0.2", "0", CannyField::High, CannyHighMessage},
        {"1.2", "", "", CannyField::Low, CannyLowMessage}, // the first refused field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sigma) + " / " + c.low + " / " + c.high);
        WhenOpen<CannyDialog>([&](CannyDialog& dialog) {
            // A preview of good values first: a refused Preview must leave it.
            Click(dialog.previewButton());
            const QByteArray previewed = Shown();
            ASSERT_NE(previewed, Pixels(original_));
            Type(dialog.field(CannyField::Sigma), QString::fromLatin1(c.sigma));
            Type(dialog.field(CannyField::Low), QString::fromLatin1(c.low));
            Type(dialog.field(CannyField::High), QString::fromLatin1(c.high));
            for (QPushButton* button :
                 {dialog.previewButton(), Button(dialog, QDialogButtonBox::Ok)}) {
                ClearFieldAlert();
                Click(button);
                EXPECT_EQ(LastFieldAlert(), QString::fromLatin1(c.message));
                EXPECT_TRUE(dialog.isVisible());
                EXPECT_EQ(Shown(), previewed);
                EXPECT_EQ(UndoDepth(), 0);
            }
            EXPECT_TRUE(dialog.field(c.field)->hasFocus());
            Click(Button(dialog, QDialogButtonBox::Cancel));
        });
        ASSERT_TRUE(window_->runCommand(command::CannyEdgeDetector));
        EXPECT_EQ(Shown(), Pixels(original_));
        EXPECT_EQ(UndoDepth(), 0);
    }
}

// --- Commands -------------------------------------------------------------------

// Every command of the dialogs is greyed without an image and available
// with one.
TEST_F(FilterDialogTest, CommandsNeedAnImage) {
    std::vector<CommandId> ids{command::CannyEdgeDetector, command::Resize, command::Crop};
    for (const CommandInfo& info : CommandTable())
        if (FindFilterKind(info.id))
            ids.push_back(info.id);
    for (const CommandId id : ids) {
        EXPECT_TRUE(window_->commandAvailable(id)) << id;
        EXPECT_TRUE(window_->commandEnabled(id)) << id;
    }
    ASSERT_TRUE(window_->runCommand(command::Close));
    ASSERT_FALSE(TheDocument().hasImage());
    for (const CommandId id : ids) {
        EXPECT_FALSE(window_->commandEnabled(id)) << id;
        EXPECT_FALSE(window_->runCommand(id)) << id;
    }
}

// One click on a menu item opens its dialog once.
TEST_F(FilterDialogTest, MenuItemsOpenTheirDialogOnce) {
    std::vector<CommandId> ids{command::CannyEdgeDetector, command::Resize};
    for (const CommandInfo& info : CommandTable())
        if (FindFilterKind(info.id) && info.menu == MenuId::Image)
            ids.push_back(info.id);
    for (const CommandId id : ids) {
        QAction* item = window_->commandAction(id);
        ASSERT_NE(item, nullptr) << id;
        ASSERT_TRUE(item->isEnabled()) << id;
        // Closes every dialog that opens, counting them.
        int opened = 0;
        QTimer closer;
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [&opened] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++opened;
                dialog->reject();
            }
        });
        closer.start();
        item->trigger();
        closer.stop();
        EXPECT_EQ(opened, 1) << id;
    }
    EXPECT_EQ(Shown(), Pixels(original_));
    EXPECT_EQ(UndoDepth(), 0);
}

// --- Pictures ---------------------------------------------------------------------

// The dialogs over the sample micrograph, as people see them.
TEST_F(FilterDialogTest, Screenshots) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(ORVALIS_SCREENSHOT_DIR)));
    const auto save = [](const QImage& picture, const QString& name) {
        const QString path = QStringLiteral(ORVALIS_SCREENSHOT_DIR "/") + name;
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
        EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), picture);
    };
    const std::pair<FilterKind, const char*> filters[] = {
        {FilterKind::Median, "dialog-filter-median.png"},
        {FilterKind::Sharpen, "dialog-filter-sharpen.png"},
        {FilterKind::YpMean, "dialog-filter-yp-mean.png"},
        {FilterKind::Emboss, "dialog-filter-emboss.png"},
    };
    for (const auto& [kind, name] : filters) {
        WhenOpen<FilterDialog>([&](FilterDialog& dialog) {
            // Every label shows whole: none is narrower than its text.
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            EXPECT_GE(dialog.sizeField()->width(), dialog.sizeField()->sizeHint().width());
            save(DialogOverWindow(*window_, dialog), QString::fromLatin1(name));
        });
        ASSERT_TRUE(window_->runCommand(static_cast<int>(kind)));
    }
    WhenOpen<CannyDialog>([&](CannyDialog& dialog) {
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        save(DialogOverWindow(*window_, dialog), QStringLiteral("dialog-canny.png"));
    });
    ASSERT_TRUE(window_->runCommand(command::CannyEdgeDetector));
}

} // namespace
