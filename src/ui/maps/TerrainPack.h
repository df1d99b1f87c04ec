// The packing dialog: packs a copy of the terrain viewer's tileset into the
// three parts the game's archive holds, showing the counters as they shrink.
// Its status line, bar and Cancel button are a ProgressSink: while packing
// runs, only Cancel reaches the dialog; Esc or closing the dialog cancels
// the run and then closes the dialog (rejected).
#pragma once

#include "maps/Pack.h"
#include "ui/common/Services.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace quarvane::ui {

class ProgressSink;

class TTerrainPackForm : public QDialog, private PackMonitor {
    Q_OBJECT
public:
    TTerrainPackForm(UiServices& services, Tileset tileset, QWidget* parent = nullptr);

    // The parts of a completed run (the dialog then closed with OK); none
    // after a cancelled or failed run.
    const std::optional<PackedTileset>& packed() const { return mResult; }
    QString statusText() const;

    QCheckBox* CbRemUnused;
    QComboBox* ComboFactor;
    QLabel* LbMegas;
    QLabel* LbMinis;
    QLabel* LbTotSz;
    QProgressBar* Progress;
    QPushButton* BtStart;
    QPushButton* BtCancel;
    QLabel* StatusBar;

private:
    void start();
    void setStatus(std::string_view text) override;
    void beginProgress(std::string_view caption) override;
    void setProgress(int percent) override;
    void breathe() override;
    void showCounts(const PackCounts& counts) override;
    bool goOnTooLarge() override;

    UiServices& mServices;
    Tileset mTileset;
    std::optional<PackedTileset> mResult;
    ProgressSink* mProgress;
};

} // namespace quarvane::ui
