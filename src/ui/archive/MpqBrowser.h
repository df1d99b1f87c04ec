// File → "Open from MPQ…": the files of an MPQ archive (the Battle.net
// edition's installer, its Support/Tomes/Tome.N, an installed copy's
// War2Dat.mpq …) in a list, WAR archives first. "Open archive" opens the
// chosen WAR archive read only (the main window shows it as
// CONTAINER::INNER); "Extract…" writes the chosen file out; "Play" plays a
// WAV file, or hands a Smacker film to the player set in Utility paths.
#pragma once

#include "mpq/MpqArchive.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace quarvane::ui {

class CommandTable;
class Workspace;

constexpr const char* kOpenMpqCommand = "open-mpq";
constexpr const char* kOpenMpqTitle = "Open from MPQ archive";

class TMpqForm : public QDialog {
    Q_OBJECT
public:
    TMpqForm(Workspace& workspace, MpqArchive archive, std::function<void(const QString&)> open,
        QWidget* parent = nullptr);

    // The row of a file by its name ("/" or "\\" between folders, any case);
    // -1 when the list has none.
    int rowOf(const QString& name) const;
    void selectRow(int row);
    void openClicked();
    void extractClicked();
    void playClicked();

    QTableWidget* Files = nullptr;
    QLabel* LbSummary = nullptr;
    QPushButton* BtOpen = nullptr;
    QPushButton* BtExtract = nullptr;
    QPushButton* BtPlay = nullptr;

private:
    const MpqFileInfo* chosen() const;
    void updateButtons();

    Workspace& ws;
    MpqArchive mArchive;
    std::vector<MpqFileInfo> mFiles;   // in the list's order
    std::function<void(const QString&)> mOpen;
};

// Registers "open-mpq" (the main window puts it on its File menu). open
// opens an archive by its name (CONTAINER::INNER) in the main window.
void registerMpqCommands(CommandTable& table, Workspace& workspace, std::function<void(const QString&)> open);

} // namespace quarvane::ui
