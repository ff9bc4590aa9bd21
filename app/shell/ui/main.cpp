// The orvalis program: options, splash, main window, the file named on the
// command line, the event loop, and the shut-down in the reverse order.
#include "imaging/straighten_image.h"
#include "lists/list_document_link.h"
#include "measure/ui/measure_dialogs.h"
#include "model/document.h"
#include "model/settings.h"
#include "shell/ui/info_dialogs.h"
#include "shell/keypad_decimal.h"
#include "shell/options_file.h"
#include "shell/recovery_file.h"
#include "shell/startup.h"
#include "shell/ui/main_window.h"
#include "shell/ui/splash_window.h"
#include "shell/ui/status_bar_widget.h"
#include "widgets/program_prompts.h"
#include "widgets/theme_icons.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvalis"));
    QApplication::setOrganizationName(QStringLiteral("Statmora Software"));
    QApplication::setApplicationVersion(QStringLiteral("6"));
    QGuiApplication::setDesktopFileName(QStringLiteral("orvalis"));
    QApplication::setWindowIcon(ProgramWindowIcon());

    // Options: defaults, then the file unless the user holds Shift and asks
    // for the defaults (they are then written back at exit).
    const QString documentsFolder = PrepareDocumentsFolder();
    ResetProcessSettings();
    const bool shiftHeld = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    const bool firstRun = ReadOptionsAtStart(shiftHeld, [] {
        return TheProgramPrompts().askYesNo(QString::fromLatin1(ResetOptionsQuestion));
    });

    ShowSplash(ScreenScalePercent(nullptr));
    ConnectListToDocument();
    InstallStraightenTool();
    KeypadDecimalFilter keypadDecimal;
    application.installEventFilter(&keypadDecimal);

    CloseSplash();
    MainWindow window;
    InstallMeasureDialogs(&window);
    if (!window.restorePlacement(TheSettings().windowGeometry))
        window.resize(1100, 720);
    window.show();
    window.openCommandLine(QApplication::arguments());

    CreateTemporaryFolder();
    if (firstRun)
        CopySampleImages(FindSampleImagesFolder(QApplication::applicationDirPath()),
                         documentsFolder);

    // The session is ending: park the document and the list, ask to be
    // started again with them, and keep the settings, since the session
    // manager may end the process without closing the window; from now on
    // closing asks nothing.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager& manager) {
                         window.setSessionEnding(true);
                         const QString path = WriteRecoveryFile();
                         QStringList restart{QApplication::applicationFilePath()};
                         if (!path.isEmpty())
                             restart << path;
                         manager.setRestartCommand(restart);
                         manager.setRestartHint(QSessionManager::RestartIfRunning);
                         TheSettings().windowGeometry = window.saveGeometry();
                         SaveOptions();
                     });

    const int exitCode = QApplication::exec();
    SaveOptions();
    EmptyTemporaryFolder();
    return exitCode;
}
