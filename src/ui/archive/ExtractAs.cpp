/*
 * Builds the "Extract options" dialog. It shows a label naming the entry's kind, a radio group
 * with one button per conversion tagged 1 to n plus a "just save it like it is" button tagged 0, a
 * Decompress check box, and Ok and Cancel buttons. The per-kind table decides whether the store
 * item starts checked. Each choice of item runs itemChosen, which enables the check box only for
 * the store item. decompress() reports the box only while the store item is chosen.
 */
#include "ui/archive/ExtractAs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarvane::ui {

namespace {

// One row per kind that has its own label and its own preselection rule.
struct KindOptions {
    EntryType kind;
    const char* label;
    bool storePreselected;   // palettes are mostly wanted as they are
};

// A kind that is missing here gets the bare "Filetype:" label, and its first conversion is
// preselected when it has any.
constexpr KindOptions kKinds[] = {
    {EntryType::Img, "Filetype: Image Data", false},
    {EntryType::Pal, "Filetype: Color palette", true},
    {EntryType::Xmi, "Filetype: XMI Midi", false},
    {EntryType::Smk, "Filetype: Smacker animation", true},   // converting a film takes a while
};

const KindOptions* optionsOf(EntryType kind)
{
    for (const auto& k : kKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

} // namespace

QString TExtractAsForm::typeLabel(EntryType kind)
{
    const KindOptions* options = optionsOf(kind);
    return QString::fromLatin1(options ? options->label : "Filetype:");
}

TExtractAsForm::TExtractAsForm(EntryType kind, bool compressed, const QStringList& conversions, QWidget* parent)
    : QDialog(parent), mCompressed(compressed)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    LbType = new QLabel(typeLabel(kind));
    RadioGroup = new QGroupBox(QStringLiteral("Save as"));
    Items = new QButtonGroup(this);
    auto* items = new QVBoxLayout(RadioGroup);
    for (int k = 0; k < conversions.size(); ++k) {
        auto* button = new QRadioButton(conversions[k]);
        // Conversions get ids k+1 so that id 0 stays free for the store item added after them.
        Items->addButton(button, k + 1);
        items->addWidget(button);
    }
    auto* store = new QRadioButton(QString::fromLatin1(kStoreItem));
    Items->addButton(store, 0);
    items->addWidget(store);
    CbDecompress = new QCheckBox(QStringLiteral("&Decompress"));
    CbDecompress->setChecked(compressed);
    BtOk = new QPushButton(QStringLiteral("&Ok"));
    BtCancel = new QPushButton(QStringLiteral("&Cancel"));
    BtOk->setDefault(true);
    connect(BtOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    // idClicked fires only on user clicks, not on setChecked, which is why setTag calls itemChosen
    // itself.
    connect(Items, &QButtonGroup::idClicked, this, [this] { itemChosen(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtOk);
    buttons->addWidget(BtCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LbType);
    layout->addWidget(RadioGroup);
    layout->addWidget(CbDecompress);
    layout->addLayout(buttons);
    setMinimumWidth(300);

    const KindOptions* options = optionsOf(kind);
    // Example: Pal starts on store because its flag is set; Img with an empty conversions list
    // also starts on store, since that is its only item; Img with conversions starts on tag 1.
    const bool storeFirst = (options && options->storePreselected) || conversions.isEmpty();
    // A palette stored uncompressed has nothing to decode.
    mDecodeLocked = storeFirst && !compressed;
    // This runs last because itemChosen reads mDecodeLocked and CbDecompress, which must already
    // be set up.
    setTag(storeFirst ? 0 : 1);
}

int TExtractAsForm::tag() const
{
    return Items->checkedId();
}

void TExtractAsForm::setTag(int tag)
{
    // An unknown tag has no button, and then the choice stays as it was.
    if (QAbstractButton* button = Items->button(tag)) {
        button->setChecked(true);
        itemChosen();
    }
}

bool TExtractAsForm::decompress() const
{
    // With a conversion chosen this is false whatever the box shows.
    return tag() == 0 && CbDecompress->isChecked();
}

void TExtractAsForm::itemChosen()
{
    const bool store = tag() == 0;
    // For a locked entry the box stays disabled and unchecked, because compressed was false.
    CbDecompress->setEnabled(store && !mDecodeLocked);
    // While disabled the box shows whether the entry is compressed.
    if (!store)
        CbDecompress->setChecked(mCompressed);
}

} // namespace quarvane::ui
