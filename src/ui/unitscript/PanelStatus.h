// A progress sink over one status-bar label: the core's status texts go into
// the label, and the wait cursor shows while the core is busy.
#pragma once

#include "base/Status.h"

#include <string_view>

class QLabel;

namespace quarvane::ui {

class PanelStatus final : public StatusSink {
public:
    // panel must outlive the sink.
    explicit PanelStatus(QLabel* panel) : mPanel(panel) {}
    // Takes back every wait cursor the core left on.
    ~PanelStatus() override;
    PanelStatus(const PanelStatus&) = delete;
    PanelStatus& operator=(const PanelStatus&) = delete;

    void setStatus(std::string_view text) override;
    void setBusy(bool busy) override;

private:
    QLabel* mPanel;
    int mBusy = 0;
};

} // namespace quarvane::ui
