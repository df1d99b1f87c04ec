/*
 * Runs the dialog that packs a copy of a tileset with PackTileset. The constructor builds the two
 * options, three counters, a progress bar, Start and Cancel buttons and a status label, then hands
 * the label, bar and Cancel button to a ProgressSink. Start locks the options and runs PackTileset
 * with the dialog itself as its PackMonitor. The monitor overrides pass status, progress and
 * breathing on to the ProgressSink, rewrite the counters, and ask whether to go on with a result
 * that is too large. A completed run keeps the parts and accepts; a cancelled or failed run leaves
 * none.
 */
#include "ui/maps/TerrainPack.h"

#include "base/Error.h"
#include "ui/common/ProgressSink.h"
#include "ui/common/Text.h"
#include "ui/common/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarvane::ui {

namespace {

constexpr const char* kRemoveUnused = "&Remove unused tiles";
constexpr const char* kFactorLabel = "Minitile packing &factor:";
constexpr const char* kOptions = "&Options";
constexpr const char* kStart = "&Start compression";
constexpr const char* kCancel = "&Cancel";

// Formats a counter as "now / at start", for example 120 and 300 give "120 / 300".
QString counter(long long now, long long atStart)
{
    return QStringLiteral("%1 / %2").arg(now).arg(atStart);
}

} // namespace

TTerrainPackForm::TTerrainPackForm(UiServices& services, Tileset tileset, QWidget* parent)
    : QDialog(parent), mServices(services), mTileset(std::move(tileset))
{
    setWindowTitle(QString::fromLatin1(pack::kCaption));
    auto* options = new QGroupBox(QString::fromLatin1(kOptions), this);
    CbRemUnused = new QCheckBox(QString::fromLatin1(kRemoveUnused), options);
    CbRemUnused->setChecked(true);
    ComboFactor = new QComboBox(options);
    for (const char* name : pack::kFactorNames)
        ComboFactor->addItem(QString::fromLatin1(name));
    // start casts the combo index straight back to PackFactor, so pack::kFactorNames must list the
    // factors in enum order; Maximum is preselected.
    ComboFactor->setCurrentIndex(static_cast<int>(PackFactor::Maximum));
    auto* optionsLayout = new QFormLayout(options);
    optionsLayout->addRow(CbRemUnused);
    auto* factorLabel = new QLabel(QString::fromLatin1(kFactorLabel), options);
    factorLabel->setBuddy(ComboFactor);
    optionsLayout->addRow(factorLabel, ComboFactor);

    // The mask megatiles and minitile slots are taken off both counts, so only the remaining tiles
    // are counted; before a run both sides of each counter are equal.
    const int megas = mTileset.megatileCount() - tileset::kMaskMegatiles;
    const int minis = mTileset.minitileCount() - tileset::kMaskMinitileSlots;
    // Total size is the element count of the minitiles container.
    const auto size = static_cast<long long>(mTileset.minitiles.size());
    LbMegas = new QLabel(counter(megas, megas), this);
    LbMinis = new QLabel(counter(minis, minis), this);
    LbTotSz = new QLabel(counter(size, size), this);
    auto* counters = new QFormLayout;
    counters->addRow(tr("Megatiles:"), LbMegas);
    counters->addRow(tr("Minitiles:"), LbMinis);
    counters->addRow(tr("Total size:"), LbTotSz);

    Progress = new QProgressBar(this);
    Progress->setValue(0);
    BtStart = new QPushButton(QString::fromLatin1(kStart), this);
    BtCancel = new QPushButton(QString::fromLatin1(kCancel), this);
    BtCancel->hide();
    StatusBar = new QLabel(this);
    StatusBar->setFrameShape(QFrame::StyledPanel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtStart);
    buttons->addWidget(BtCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addLayout(counters);
    layout->addWidget(Progress);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar);

    // From here on, status, progress and cancelling go through this sink, which drives the status
    // label, the bar, Cancel and the dialog.
    mProgress = new ProgressSink(*StatusBar, *Progress, *BtCancel, *this);
    connect(BtStart, &QPushButton::clicked, this, &TTerrainPackForm::start);
}

QString TTerrainPackForm::statusText() const
{
    return StatusBar->text();
}

void TTerrainPackForm::start()
{
    BtStart->hide();
    BtCancel->show();
    CbRemUnused->setEnabled(false);
    ComboFactor->setEnabled(false);
    // The sink's cancel state is reset before every run.
    mProgress->resetCancel();
    PackOptions options;
    options.removeUnused = CbRemUnused->isChecked();
    // The combo index becomes the PackFactor, which relies on the order noted at the constructor.
    options.factor = static_cast<PackFactor>(ComboFactor->currentIndex());
    try {
        WaitCursor busy;
        // The tileset copy is packed with this dialog as the monitor; the parts land in mResult
        // only when the call returns normally.
        mResult = PackTileset(mTileset, options, *this);
    } catch (const Cancelled&) {
        // A cancelled run keeps no parts, so packed() is empty afterwards.
        mResult.reset();
        BtCancel->hide();
        // PackTileset has shown that it aborted.
        if (mProgress->closeRequested())
            reject();
        return;
    } catch (const std::exception& e) {
        // Any other failure is shown as an error, and the status line then reads the aborted text.
        mResult.reset();
        BtCancel->hide();
        mServices.message(this, MessageKind::Error, qs(e.what()));
        StatusBar->setText(QString::fromLatin1(pack::kAborted));
        return;
    }
    // The dialog closes with OK only after a completed run, which is the case where packed() holds
    // the parts.
    accept();
}

void TTerrainPackForm::setStatus(std::string_view text)
{
    mProgress->setStatus(text);
}

void TTerrainPackForm::beginProgress(std::string_view caption)
{
    mProgress->beginProgress(caption);
}

void TTerrainPackForm::setProgress(int percent)
{
    mProgress->setProgress(percent);
}

void TTerrainPackForm::breathe()
{
    mProgress->breathe();
}

void TTerrainPackForm::showCounts(const PackCounts& counts)
{
    LbMegas->setText(counter(counts.megatiles, counts.megatilesAtStart));
    LbMinis->setText(counter(counts.minitiles, counts.minitilesAtStart));
    LbTotSz->setText(counter(static_cast<long long>(counts.size), static_cast<long long>(counts.sizeAtStart)));
}

bool TTerrainPackForm::goOnTooLarge()
{
    // The monitor gets true exactly when the kTooLarge question is answered No.
    return mServices.question(this, QString::fromLatin1(pack::kTooLarge), Buttons::YesNo) == Answer::No;
}

} // namespace quarvane::ui
