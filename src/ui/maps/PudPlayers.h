// TSetPUDPlayersForm, the PUD player settings dialog.
//
// The dialog shows race, controller and AI program of the eight players of
// a PUD map file, read from and written back in place into the map's
// "SIDE", "OWNR" and "AIPL" chunks.
#pragma once

#include "maps/PudPlayers.h"
#include "ui/common/Services.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace quarvane::ui {

class TSetPUDPlayersForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetPUDPlayersForm(UiServices& services, QWidget* parent = nullptr);

    // Whether the controls differ from the map's bytes (since its load or
    // last save).
    bool isModified() const { return mModified; }
    const QString& pudPath() const { return mPath; }

    // Asks about unsaved changes, then closes.
    void reject() override;

    QPushButton* BtOpenPUD;
    QPushButton* BtSaveChanges;
    QPushButton* BtExit;
    QLabel* StatusPanel;
    QWidget* EditPanel;
    std::array<QWidget*, players::kPlayers> PanelRace;
    std::array<QRadioButton*, players::kPlayers> RbHuman;
    std::array<QRadioButton*, players::kPlayers> RbOrc;
    std::array<QComboBox*, players::kPlayers> ComboController;
    std::array<QComboBox*, players::kPlayers> ComboAI;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openClicked();
    // Writes the controls into the map; false when that failed (the user
    // was told).
    bool saveClicked();
    bool confirmLeave(const char* question);
    void showBuffer();
    void changed();
    void showStatus();
    void setLoaded(bool loaded);

    UiServices& mServices;
    std::array<QButtonGroup*, players::kPlayers> mRaces;
    PlayerBuffer mBuffer{};
    QString mPath;
    bool mLoaded = false;
    bool mModified = false;
    // Set while the dialog itself sets the controls.
    bool mUpdating = false;
};

} // namespace quarvane::ui
