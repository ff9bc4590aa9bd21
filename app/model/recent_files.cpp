/*
 * Formats recent-file menu entries and keeps the eight-entry, most-recent-first lists.
 */
#include "model/recent_files.h"

QString RecentFileMenuText(int position, const QString& path) {
    QString shown = path;
    if (path.size() > 32) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // With no slash, lastIndexOf gives -1 and the whole path stays.
        shown = path.mid(slash + 1);
        if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
            shown = path.left(2) + shown;
    }
    // A literal "&" in a path must not become a mnemonic.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QStringLiteral("&%1 %2").arg(position).arg(shown);
}

void AddRecentFile(const QString& path, std::array<QString, 8>& list) {
    size_t found = list.size() - 1; // not found: the last entry drops out
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].compare(path, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    // Already first: nothing moves, and the stored spelling stays.
    if (found == 0 && list[0].compare(path, Qt::CaseInsensitive) == 0)
        return;
    // Shifts the entries above the match down one, overwriting the old copy, or the last entry
    // when the path was absent.
    for (size_t i = found; i > 0; --i)
        list[i] = list[i - 1];
    list[0] = path;
}
