/*
 * Shows a window with two conversion buttons. Each button asks for an input file in an open dialog
 * and an output name in a save dialog, refuses when both name the same file, and then runs the
 * music library's converter in one direction. On success the written file's name is reported below
 * the buttons. A conversion error is shown in a message box and clears the earlier result line.
 * The file dialogs go through FileDialogs, which is given the window's folder memory.
 */
#include "ui/music/MusicConvert.h"

#include "base/File.h"
#include "music/MidiToXmi.h"
#include "music/XmiToMidi.h"
#include "ui/common/Icons.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarvane::ui {

namespace {

constexpr const char* kMidiFilter = "Midi files (*.mid)|*.mid|All files (*.*)|*.*";
constexpr const char* kXmiFilter = "XMID files (*.xmi)|*.xmi|All files (*.*)|*.*";
constexpr int kButtonIconSize = 32;

// Makes a tall button with a 32-pixel icon. The minimum height of 32 + 16 = 48 pixels leaves room
// around the icon, so both conversion buttons line up at one height.
QPushButton* bigButton(const QString& text, IconId icon)
{
    auto* button = new QPushButton(quarvaneIcon(icon), text);
    button->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
    button->setMinimumHeight(kButtonIconSize + 16);
    return button;
}

} // namespace

TMusicConvertForm::TMusicConvertForm(UiServices& services, QWidget* parent, FolderMemory* folders)
    : QDialog(parent), mServices(services), mDialogs(services, folders)
{
    setObjectName(QStringLiteral("MusicConvertForm"));
    setWindowTitle(QString::fromLatin1(kCaption));

    auto* intro = new QLabel(QStringLiteral(
        "Converts standard MIDI files into the game's XMI music, which can be imported into an archive, "
        "and XMI music into MIDI files that any player or sequencer reads."));
    intro->setWordWrap(true);

    BtMid2XMI = bigButton(QStringLiteral("Convert Midi to XMID..."), IconId::Import);
    BtXMI2Mid = bigButton(QStringLiteral("Convert XMID to Midi..."), IconId::PlayMidi);
    LbResult = new QLabel;
    LbResult->setWordWrap(true);
    LbResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Keeps room for two text lines, so the layout does not jump when a long result wraps.
    LbResult->setMinimumHeight(LbResult->fontMetrics().height() * 2);
    BtClose = new QPushButton(QStringLiteral("&Close"));

    auto* convertButtons = new QHBoxLayout;
    convertButtons->addWidget(BtMid2XMI);
    convertButtons->addWidget(BtXMI2Mid);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(BtClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addSpacing(6);
    layout->addLayout(convertButtons);
    layout->addWidget(LbResult);
    layout->addLayout(closeRow);
    setMinimumWidth(520);

    connect(BtMid2XMI, &QPushButton::clicked, this, &TMusicConvertForm::convertMidiToXmi);
    connect(BtXMI2Mid, &QPushButton::clicked, this, &TMusicConvertForm::convertXmiToMidi);
    // Close rejects the dialog, so it ends the same way as Esc or the title bar's close box.
    connect(BtClose, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<TMusicConvertForm::Names> TMusicConvertForm::askNames(const char* openTitle, const char* openFilter,
    const char* openKind, const char* saveTitle, const char* saveFilter, const char* saveKind, const char* suffix)
{
    FileRequest open;
    open.title = QString::fromLatin1(openTitle);
    open.filter = QString::fromLatin1(openFilter);
    // A cancelled open dialog ends here, before the save dialog is shown.
    const auto input = mDialogs.open(this, openKind, open);
    if (!input)
        return std::nullopt;

    FileRequest save;
    save.title = QString::fromLatin1(saveTitle);
    save.filter = QString::fromLatin1(saveFilter);
    // Suggests the input's name with the new suffix. completeBaseName drops only the last suffix,
    // so "intro.theme.mid" becomes "intro.theme.xmi".
    save.preset = QFileInfo(*input).completeBaseName() + QLatin1Char('.') + QString::fromLatin1(suffix);
    save.confirmOverwrite = true;
    save.defaultSuffix = QString::fromLatin1(suffix);
    const auto output = mDialogs.save(this, saveKind, save);
    if (!output)
        return std::nullopt;
    // Writing over the input would lose it; asked before anything is read.
    if (sameFile(input->toStdString(), output->toStdString())) {
        // The error is shown here, so callers can treat every nullopt as a quiet stop.
        mServices.message(this, MessageKind::Error, QString::fromLatin1(kSameFile));
        return std::nullopt;
    }
    return Names{*input, *output};
}

void TMusicConvertForm::converted(const Names& names)
{
    // The label shows bare file names, and the tooltip shows the full output path with the
    // platform's separators.
    LbResult->setText(QStringLiteral("Converted %1 to %2.")
                          .arg(QFileInfo(names.input).fileName(), QFileInfo(names.output).fileName()));
    LbResult->setToolTip(QDir::toNativeSeparators(names.output));
}

void TMusicConvertForm::convertMidiToXmi()
{
    const auto names = askNames("Select Midi file to convert", kMidiFilter, filekind::kMidi, "Save XMID file as",
        kXmiFilter, filekind::kXmi, "xmi");
    if (!names)
        return;
    try {
        music::midiToXmiFile(names->input.toStdString(), names->output.toStdString(),
            music::kDefaultXmiTicksPerSecond);
    } catch (const std::exception& e) {
        // Clearing the label keeps an earlier success from looking like the result of this failed
        // run.
        LbResult->clear();
        mServices.message(this, MessageKind::Error, QString::fromStdString(e.what()));
        return;
    }
    converted(*names);
}

void TMusicConvertForm::convertXmiToMidi()
{
    const auto names = askNames("Select XMID file to convert", kXmiFilter, filekind::kXmi, "Save Midi file as",
        kMidiFilter, filekind::kMidi, "mid");
    if (!names)
        return;
    // Same pattern as the MIDI direction: a failure clears the result and shows the message, and
    // only success reaches converted.
    try {
        music::xmiToMidiFile(names->input.toStdString(), names->output.toStdString());
    } catch (const std::exception& e) {
        LbResult->clear();
        mServices.message(this, MessageKind::Error, QString::fromStdString(e.what()));
        return;
    }
    converted(*names);
}

} // namespace quarvane::ui
