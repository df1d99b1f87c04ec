// The settings dialog for the programs and files the program uses beside
// the archive: the Smacker player, an untouched maindat.war and the
// soundfont music is played with.
#pragma once

#include "ui/common/Services.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quarvane {
struct Settings;
}

namespace quarvane::ui {

class TPathsForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 30;

    explicit TPathsForm(UiServices& services, QWidget* parent = nullptr);

    // Shows the player, its options, the maindat.war path, which
    // maindat.war serves internal maps and tiles, and the soundfont.
    void load(const Settings& settings);
    // Writes those five settings back; the rest of settings is untouched.
    // The caller stores only after the dialog was accepted.
    void store(Settings& settings) const;

    QLineEdit* EdSmk;
    QLineEdit* EdSmkOpts;
    QPushButton* BtSmkBrowse;
    QLabel* LbSmkCall;
    QLineEdit* EdMaindat;
    QPushButton* BtMaindatBrowse;
    QRadioButton* RbUseThisMaindat;
    QRadioButton* RbUseLoadedMaindat;
    QLineEdit* EdSoundFont;
    QPushButton* BtSoundFontBrowse;
    QPushButton* BtOk;
    QPushButton* BtCancel;

private:
    void updateSmkCall();
    // Asks for a file preset with edit's text and puts the chosen name there.

    UiServices& mServices;
};

} // namespace quarvane::ui
