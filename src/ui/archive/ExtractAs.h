// "Extract options": how to save an entry whose kind converts to a common
// format: one item per conversion, then "just save it like it is", and
// whether to decode an entry saved as it is.
#pragma once

#include "archive/EntryType.h"

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace quarvane::ui {

class TExtractAsForm : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Extract options";
    static constexpr const char* kStoreItem = "just save it like it is";

    // conversions: the labels of the kind's conversions, tagged 1, 2 … in
    // order; the item "just save it like it is" (tag 0) comes last.
    TExtractAsForm(EntryType kind, bool compressed, const QStringList& conversions, QWidget* parent = nullptr);

    // The chosen item's tag: 0 saves as it is, k the k-th conversion.
    int tag() const;
    void setTag(int tag);
    bool decompress() const;

    // "Filetype: …" for a kind.
    static QString typeLabel(EntryType kind);

    QLabel* LbType;
    QGroupBox* RadioGroup;
    QButtonGroup* Items;
    QCheckBox* CbDecompress;
    QPushButton* BtOk;
    QPushButton* BtCancel;

private:
    void itemChosen();

    bool mCompressed;
    bool mDecodeLocked = false;
};

} // namespace quarvane::ui
