// The direct load/save dialog that the AI editor and the speed editor share.
// It reads one entry straight out of a maindat.war, or writes data over one
// entry in place, without rebuilding the archive. The entry must already
// have room for the data.
#pragma once

#include "ui/common/Services.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quarvane::ui {

class TEd278ESaveForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 70;

    explicit TEd278ESaveForm(UiServices& services, QWidget* parent = nullptr);

    // Load mode offers "&Load", save mode "&Save"; clears success().
    void setLoadMode(bool load);
    // The content "&Save" writes.
    void setData(std::vector<std::uint8_t> content);
    // The content "&Load" read (or what setData gave); leaves the dialog
    // without data.
    std::vector<std::uint8_t> takeData();
    // True once a load or save went through since the dialog was last shown
    // or switched mode.
    bool success() const { return mSuccess; }
    // Asked with the archive's path before "&Save" writes into it; false
    // refuses the write (the guard says why) and the dialog stays open.
    void setWriteGuard(std::function<bool(const QString& path)> guard) { mWriteGuard = std::move(guard); }

    QLineEdit* EdMaindat;
    QLineEdit* EdEntry;
    QPushButton* BtBrowse;
    QCheckBox* CbCompress;
    QPushButton* BtSave;
    QPushButton* BtLoad;
    QPushButton* BtCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void browseClicked();
    void loadClicked();
    void saveClicked();
    // The entry number in EdEntry; throws Error with the conversion text.
    int entryNumber() const;

    UiServices& mServices;
    std::vector<std::uint8_t> mData;
    std::function<bool(const QString&)> mWriteGuard;
    bool mSuccess = false;
};

} // namespace quarvane::ui
