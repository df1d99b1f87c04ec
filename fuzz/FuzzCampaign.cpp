// Any bytes as a campaign template: reading ends in a template or an Error;
// a template that was read is written and read back to the same patches, and
// its data file is built (with each patch's file made up from its name).
#include "FuzzTarget.h"
#include "base/Error.h"
#include "campaign/Campaign.h"

#include <string_view>

using namespace quarvane;
using namespace quarvane::campaign;

namespace {

// Compressing many patches only slows the run down.
constexpr std::size_t kMaxBuiltPatches = 8;

Bytes madeUpFile(const std::string& path)
{
    if (path.size() % 5 == 1)
        throw Error("cannot read " + path);
    return Bytes(path.begin(), path.end());
}

} // namespace

QUARVANE_FUZZ_TARGET(campaign)
{
    CampaignTemplate campaign;
    try {
        readTemplate(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), campaign);
    } catch (const Error&) {
        return;
    }
    CampaignTemplate again;
    readTemplate(writeTemplate(campaign), again);
    std::vector<TWCMEntry> sorted = campaign.patches;
    sortPatches(sorted, SortColumn::Archive);
    fuzz::require(again.patches == sorted, "a written template reads back the same patches");

    if (campaign.patches.size() > kMaxBuiltPatches)
        campaign.patches.resize(kMaxBuiltPatches);
    try {
        buildDataFile(campaign, madeUpFile);
    } catch (const Error&) {
    }
}
