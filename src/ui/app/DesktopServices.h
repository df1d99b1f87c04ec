// UiServices for the real desktop: Qt's message boxes and file dialogs, our
// find dialog, Qt Multimedia for sounds, QProcess for other programs and
// the help window.
#pragma once

#include "ui/common/Services.h"

#include <QPointer>

#include <memory>

class QSoundEffect;

namespace quarvane::ui {

class THelpForm;

class DesktopServices final : public UiServices {
public:
    DesktopServices();
    ~DesktopServices() override;

    void message(QWidget* parent, MessageKind kind, const QString& text, const QString& detail) override;
    Answer question(QWidget* parent, const QString& text, Buttons buttons, const QString& detail) override;
    std::optional<QString> openFileName(QWidget* parent, const FileRequest& request) override;
    std::optional<QString> saveFileName(QWidget* parent, const FileRequest& request) override;
    std::optional<QString> folderName(QWidget* parent, const QString& title, const QString& start) override;
    std::optional<FindRequest> find(QWidget* parent, const FindRequest& preset) override;
    int exec(QDialog& dialog) override;
    bool playWave(const QString& path) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
    void showHelp(QWidget* parent, const QString& helpFile, int topic) override;

private:
    std::unique_ptr<QSoundEffect> mSound;
    // The folder of the file a dialog gave last: where a dialog without a
    // folder of its own starts.
    QString mLastFolder;
    QPointer<THelpForm> mHelp;
};

} // namespace quarvane::ui
