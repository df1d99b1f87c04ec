#include "kit/MapPictures.h"

#include "base/Error.h"
#include "kit/ModKit.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace quarvane::kit {

// Each map being drawn holds its tiles, its units' pictures and one band of
// its picture (a few MiB); more than four at a time gain little, as they
// all read the same archive and write to the same folder.
unsigned MapPictures::defaultWorkers()
{
    constexpr unsigned kMostWorkers = 4;
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
}

MapPictures::MapPictures(const WarArchive& archive, unsigned maxWorkers) : mArchive(archive), mMaxWorkers(maxWorkers) {}

MapPictures::~MapPictures()
{
    for (auto& worker : mWorkers)
        worker.request_stop();
    mReady.notify_all();
    // The workers join as they are destroyed.
}

std::size_t MapPictures::add(std::vector<std::uint8_t> pud, std::string path)
{
    std::packaged_task<std::string()> task(
        [this, pud = std::move(pud), path = std::move(path)]() -> std::string {
            try {
                writeMapPicture(mArchive, pud, path);
                return {};
            } catch (const Error& e) {
                return e.what();
            }
        });
    mResults.push_back(task.get_future());
    {
        const std::lock_guard lock(mMutex);
        mQueue.push_back(std::move(task));
    }
    if (mWorkers.size() < mMaxWorkers) {
        try {
            mWorkers.emplace_back([this](std::stop_token stop) { work(stop); });
        } catch (const std::system_error&) {
            // No thread to be had: the workers there are, or else wait(),
            // draw the map.
        }
    }
    mReady.notify_one();
    return mResults.size() - 1;
}

std::string MapPictures::wait(std::size_t job)
{
    if (mWorkers.empty())
        drawQueued();
    return mResults.at(job).get();
}

void MapPictures::drawQueued()
{
    for (;;) {
        std::packaged_task<std::string()> task;
        {
            const std::lock_guard lock(mMutex);
            if (mQueue.empty())
                return;
            task = std::move(mQueue.front());
            mQueue.pop_front();
        }
        task();
    }
}

void MapPictures::work(std::stop_token stop)
{
    for (;;) {
        std::packaged_task<std::string()> task;
        {
            std::unique_lock lock(mMutex);
            if (!mReady.wait(lock, stop, [this] { return !mQueue.empty(); }) || stop.stop_requested())
                return;
            task = std::move(mQueue.front());
            mQueue.pop_front();
        }
        task();
    }
}

} // namespace quarvane::kit
