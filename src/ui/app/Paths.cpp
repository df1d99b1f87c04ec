/*
 * A dialog for the paths of outside helpers: the SmackPlay program and its options, a reference
 * MAINDAT.WAR with the choice of which copy serves internal PUDs and terrain tiles, and a
 * soundfont for music. load copies a Settings into the controls and store copies them back, so a
 * caller fills the dialog, shows it and reads it out again. The SmackPlay group shows the command
 * line that will be run, rebuilt by updateSmkCall as either field changes.
 */
#include "ui/app/Paths.h"

#include "archive/Settings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarvane::ui {

namespace {

// Through the buddy, the label's & letter moves focus to the edit field. The label has no parent
// until a layout takes it in.
QLabel* buddyLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TPathsForm::TPathsForm(UiServices& services, QWidget* parent) : QDialog(parent), mServices(services)
{
    setWindowTitle(QStringLiteral("Paths for additional utilities/files"));

    // The controls are made without parents; adding the layouts to the group boxes and the dialog
    // reparents them, so the dialog owns and deletes them.
    EdSmk = new QLineEdit;
    EdSmkOpts = new QLineEdit;
    BtSmkBrowse = new QPushButton(QStringLiteral("&Browse..."));
    LbSmkCall = new QLabel;
    LbSmkCall->setWordWrap(true);
    auto* smk = new QGroupBox(QStringLiteral("&SmackPlay (needed to play Smacker animations)"));
    auto* smkLayout = new QGridLayout(smk);
    smkLayout->addWidget(buddyLabel(QStringLiteral("&Program:"), EdSmk), 0, 0);
    smkLayout->addWidget(EdSmk, 0, 1);
    smkLayout->addWidget(BtSmkBrowse, 0, 2);
    smkLayout->addWidget(buddyLabel(QStringLiteral("&Options:"), EdSmkOpts), 1, 0);
    smkLayout->addWidget(EdSmkOpts, 1, 1);
    smkLayout->addWidget(LbSmkCall, 2, 0, 1, 3);

    EdMaindat = new QLineEdit;
    BtMaindatBrowse = new QPushButton(QStringLiteral("&Browse..."));
    RbUseThisMaindat = new QRadioButton(QStringLiteral("also &this MAINDAT.WAR"));
    RbUseLoadedMaindat = new QRadioButton(QStringLiteral("currently &loaded MAINDAT.WAR"));
    // This default holds only until load sets one of the two from the settings.
    RbUseLoadedMaindat->setChecked(true);
    auto* maindat = new QGroupBox(QStringLiteral("Path to &MAINDAT.WAR (for showing external PUDs)"));
    auto* maindatLayout = new QGridLayout(maindat);
    maindatLayout->addWidget(buddyLabel(QStringLiteral("&Maindat.war:"), EdMaindat), 0, 0);
    maindatLayout->addWidget(EdMaindat, 0, 1);
    maindatLayout->addWidget(BtMaindatBrowse, 0, 2);
    maindatLayout->addWidget(new QLabel(QStringLiteral("for internal PUDs and Terrain Tiles use")), 1, 0, 1, 3);
    maindatLayout->addWidget(RbUseThisMaindat, 2, 0, 1, 3);
    maindatLayout->addWidget(RbUseLoadedMaindat, 3, 0, 1, 3);
    // Column 1 holds the edit fields, so only they widen with the dialog while labels and buttons
    // keep their size.
    maindatLayout->setColumnStretch(1, 1);
    smkLayout->setColumnStretch(1, 1);

    EdSoundFont = new QLineEdit;
    EdSoundFont->setPlaceholderText(QStringLiteral("the system's General MIDI soundfont"));
    BtSoundFontBrowse = new QPushButton(QStringLiteral("&Browse..."));
    auto* music = new QGroupBox(QStringLiteral("Soundfont for playing music"));
    auto* musicLayout = new QGridLayout(music);
    musicLayout->addWidget(buddyLabel(QStringLiteral("Sound&font:"), EdSoundFont), 0, 0);
    musicLayout->addWidget(EdSoundFont, 0, 1);
    musicLayout->addWidget(BtSoundFontBrowse, 0, 2);
    // Leaving the field empty is a valid setting, so the placeholder and this note tell what empty
    // means instead of demanding a file.
    musicLayout->addWidget(new QLabel(QStringLiteral("Empty: FluidR3 GM when it is installed, else TimGM6mb")), 1, 0, 1, 3);
    musicLayout->setColumnStretch(1, 1);

    BtOk = new QPushButton(QStringLiteral("&Ok"));
    BtCancel = new QPushButton(QStringLiteral("&Cancel"));
    BtOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtOk);
    buttons->addWidget(BtCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(smk);
    layout->addWidget(maindat);
    layout->addWidget(music);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    // Both fields feed the preview, so it follows each keystroke in either one.
    connect(EdSmk, &QLineEdit::textChanged, this, &TPathsForm::updateSmkCall);
    connect(EdSmkOpts, &QLineEdit::textChanged, this, &TPathsForm::updateSmkCall);
    connect(BtSmkBrowse, &QPushButton::clicked, this, [this] {
        // The filter alternates a description and its patterns, all separated by '|'.
        browseInto(mServices, *EdSmk, QStringLiteral("Please locate SmackPlay"),
            QStringLiteral("Programs (*.exe,*.com,*.bat)|*.exe;*.com;*.bat|All files (*.*)|*.*"));
    });
    connect(BtMaindatBrowse, &QPushButton::clicked, this, [this] {
        browseInto(mServices, *EdMaindat, QStringLiteral("Please locate an unmodified copy of maindat.war"),
            QStringLiteral("WAR files (*.war)|*.war|All files (*.*)|*.*"));
    });
    connect(BtSoundFontBrowse, &QPushButton::clicked, this, [this] {
        browseInto(mServices, *EdSoundFont, QStringLiteral("Please locate a General MIDI soundfont"),
            QStringLiteral("SoundFont files (*.sf2,*.sf3)|*.sf2;*.sf3|All files (*.*)|*.*"));
    });
    // The dialog itself changes no settings; a caller must call store to keep what was entered.
    connect(BtOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Called here so the label has its text before load ever runs.
    updateSmkCall();
}

void TPathsForm::load(const Settings& settings)
{
    EdSmk->setText(QString::fromStdString(settings.smkPlay));
    EdSmkOpts->setText(QString::fromStdString(settings.smkPlayOpts));
    EdMaindat->setText(QString::fromStdString(settings.maindatwar));
    (settings.useLoadedMaindat ? RbUseLoadedMaindat : RbUseThisMaindat)->setChecked(true);
    EdSoundFont->setText(QString::fromStdString(settings.soundFont));
    // setText sends textChanged only when the text differs, so the preview is refreshed explicitly
    // in case nothing changed.
    updateSmkCall();
}

void TPathsForm::store(Settings& settings) const
{
    settings.smkPlay = EdSmk->text().toStdString();
    settings.smkPlayOpts = EdSmkOpts->text().toStdString();
    settings.maindatwar = EdMaindat->text().toStdString();
    settings.useLoadedMaindat = RbUseLoadedMaindat->isChecked();
    // Only the soundfont is trimmed, so a field of spaces is stored empty and means the default
    // soundfont; the other paths are kept exactly as typed.
    settings.soundFont = EdSoundFont->text().trimmed().toStdString();
}

void TPathsForm::updateSmkCall()
{
    // An empty program means no call, and the options are then ignored. With program "play.exe"
    // and options "-x" the second line reads "play.exe <filename> -x".
    if (EdSmk->text().isEmpty())
        LbSmkCall->setText(QStringLiteral("SmackPlay will not be used - animations cannot be played"));
    else
        LbSmkCall->setText(QStringLiteral("SmackPlay will be called like:") + QLatin1Char('\n') + EdSmk->text()
            + QStringLiteral(" <filename> ") + EdSmkOpts->text());
}

} // namespace quarvane::ui
