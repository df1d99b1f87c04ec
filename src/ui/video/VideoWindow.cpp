/*
 * Plays a film from a video::VideoReader in a window. VideoView draws each frame scaled by a
 * whole-number zoom. TVideoForm fetches frames through advanceTo: the reader is read forward, it
 * seeks when going back or far ahead, and a few recent images are kept so short steps back need no
 * decoding. Playback follows a clock: a timer polls the elapsed time and jumps to the frame due
 * now, skipping frames when decoding lags behind. The sound is read whole once and played from a
 * buffer positioned at the shown frame's time; each pause, seek or stop discards the sink, and
 * play builds a new one.
 */
#include "ui/video/VideoWindow.h"

#include "base/Error.h"
#include "ui/common/Services.h"
#include "ui/common/Text.h"
#include "ui/common/ViewerWindow.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaDevices>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quarvane::ui {

namespace {

// "0:03.20": minutes, seconds and hundredths.
QString clockText(double seconds)
{
    // Negative times count as zero and the time is rounded to hundredths. For example, 63.2 s
    // gives 6320 hundredths, which is minute 1 with 320 left over, so the text is "1:03.20".
    const auto hundredths = static_cast<long long>(std::llround(std::max(0.0, seconds) * 100.0));
    const long long minutes = hundredths / 6000;
    const long long rest = hundredths % 6000;
    return QStringLiteral("%1:%2.%3")
        .arg(minutes)
        .arg(rest / 100, 2, 10, QLatin1Char('0'))
        .arg(rest % 100, 2, 10, QLatin1Char('0'));
}

QString detailsText(const video::VideoInfo& info)
{
    // The frame rate is shown with at most four significant digits, so 29.97 stays "29.97". Any
    // channel count other than 1 is shown as stereo.
    QString text = QStringLiteral("%1 × %2, %3 frames at %4 frames a second")
                       .arg(info.width)
                       .arg(info.height)
                       .arg(info.frameCount)
                       .arg(QString::number(info.frameRate.value(), 'g', 4));
    if (info.hasAudio)
        text += QStringLiteral("; sound %1 Hz, %2-bit, %3")
                    .arg(info.sampleRate)
                    .arg(info.bitsPerSample)
                    .arg(info.channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"));
    else
        text += QStringLiteral("; no sound");
    return text;
}

} // namespace

VideoView::VideoView(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole rectangle itself, so Qt does not need to clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoView::setImage(QImage image)
{
    // The sizes are compared before the move. A frame of the same size only repaints and does not
    // resize the widget.
    const bool resized = image.size() != mImage.size();
    mImage = std::move(image);
    if (resized)
        setFixedSize(sizeHint());
    update();
}

void VideoView::setZoom(int zoom)
{
    mZoom = std::clamp(zoom, 1, TVideoForm::kMaxZoom);
    // The fixed size is the image size times the zoom, so the scroll area scrolls the view instead
    // of squeezing it.
    setFixedSize(sizeHint());
    update();
}

QSize VideoView::sizeHint() const
{
    return mImage.isNull() ? QSize(64, 48) : mImage.size() * mZoom;
}

void VideoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (mImage.isNull())
        return;
    // Whole multiples, no smoothing: each pixel of the film a sharp square.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // At zoom 3, a 320×200 frame is drawn into a 960×600 rectangle from the top-left corner.
    painter.drawImage(QRect(QPoint(0, 0), mImage.size() * mZoom), mImage);
}

TVideoForm::TVideoForm(UiServices& services, video::VideoReader reader, const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window), mServices(services), mReader(std::move(reader))
{
    // The window deletes itself when closed, and its destructor stops the sound.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    const video::VideoInfo& info = mReader.info();
    mFrameCount = std::max(0, info.frameCount);
    // A rate of zero or below is replaced by 10, so secondsOf and the timer interval never divide
    // by zero. A negative frame count counts as no frames.
    mFps = info.frameRate.value() > 0 ? info.frameRate.value() : 10.0;

    mView = new VideoView;
    mScroll = new QScrollArea;
    mScroll->setWidget(mView);
    mScroll->setAlignment(Qt::AlignCenter);
    mScroll->setBackgroundRole(QPalette::Dark);

    mSlider = new QSlider(Qt::Horizontal);
    mSlider->setRange(0, std::max(0, mFrameCount - 1));
    mSlider->setToolTip(QStringLiteral("Drag to go to a frame"));
    mBackButton = new QPushButton(QStringLiteral("◀ &Back"));
    mBackButton->setToolTip(QStringLiteral("One frame back (Left)"));
    mPlayButton = new QPushButton(QStringLiteral("&Play"));
    mPlayButton->setToolTip(QStringLiteral("Play or pause (Space)"));
    mForwardButton = new QPushButton(QStringLiteral("&Next ▶"));
    mForwardButton->setToolTip(QStringLiteral("One frame on (Right)"));
    mSound = new QCheckBox(QStringLiteral("&Sound"));
    mSound->setChecked(true);
    mZoom = new QComboBox;
    for (int z = 1; z <= kMaxZoom; ++z)
        mZoom->addItem(QStringLiteral("%1×").arg(z), z);
    mZoom->setToolTip(QStringLiteral("Zoom (+ and -)"));
    auto* zoomLabel = new QLabel(QStringLiteral("&Zoom:"));
    zoomLabel->setBuddy(mZoom);
    mPosition = new QLabel;
    mPosition->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mDetails = new QLabel(detailsText(info));
    mDetails->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mBackButton);
    buttons->addWidget(mPlayButton);
    buttons->addWidget(mForwardButton);
    buttons->addSpacing(12);
    buttons->addWidget(mSound);
    buttons->addStretch();
    buttons->addWidget(zoomLabel);
    buttons->addWidget(mZoom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mScroll, 1);
    layout->addWidget(mSlider);
    layout->addWidget(mPosition);
    layout->addLayout(buttons);
    layout->addWidget(mDetails);

    mTimer = new QTimer(this);
    mTimer->setTimerType(Qt::PreciseTimer);
    // The timer polls at half a frame's time, clamped to 5–50 ms. At 10 fps this gives 50 ms, at
    // 25 fps 20 ms, and at 200 fps the 2 ms result is raised to 5.
    mTimer->setInterval(std::clamp(static_cast<int>(500.0 / mFps), 5, 50));
    connect(mTimer, &QTimer::timeout, this, [this] { tick(); });
    connect(mPlayButton, &QPushButton::clicked, this, [this] { togglePlay(); });
    connect(mBackButton, &QPushButton::clicked, this, [this] { stepBack(); });
    connect(mForwardButton, &QPushButton::clicked, this, [this] { stepForward(); });
    // sliderMoved fires only while the handle is dragged. actionTriggered fires before the value
    // changes, so the zero-delay shot reads the value after the step and skips a seek when the
    // frame is unchanged.
    connect(mSlider, &QSlider::sliderMoved, this, [this](int value) { seekTo(value); });
    connect(mSlider, &QSlider::actionTriggered, this, [this](int action) {
        // Page and arrow steps on the slider (clicks beside the handle, keys).
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            QTimer::singleShot(0, this, [this] { if (mSlider->value() != mShown) seekTo(mSlider->value()); });
    });
    connect(mSound, &QCheckBox::toggled, this, [this](bool on) { setSoundOn(on); });
    // Item i of the combo holds zoom i+1.
    connect(mZoom, &QComboBox::currentIndexChanged, this, [this](int i) { setZoom(i + 1); });

    try {
        // The whole soundtrack is read here. If reading fails, the film still opens without sound.
        mAudio = mReader.readAudio();
        // The samples are kept once, in the form the sound device reads.
        mAudioBytes = QByteArray(reinterpret_cast<const char*>(mAudio.samples.data()),
            static_cast<qsizetype>(mAudio.samples.size()));
        // Emptying the samples leaves the byte array as the only copy of the sound.
        mAudio.samples = {};
    } catch (const std::exception& e) {
        // The pictures still play; the details say why there is no sound.
        mAudio = {};
        mDetails->setText(mDetails->text() + QStringLiteral(" (the sound cannot be read: %1)").arg(qs(e.what())));
    }
    if (mAudioBytes.isEmpty()) {
        // Unchecking emits toggled, and setSoundOn(false) then clears mSoundOn as well.
        mSound->setChecked(false);
        mSound->setEnabled(false);
    }

    // A film small on the screen opens at twice its size.
    advanceTo(0);
    // The first frame is decoded before the zoom is set, so VideoView has a size to scale.
    // setCurrentIndex(1) reaches setZoom(2) through the combo's signal; the combo already sits at
    // index 0, so the other branch calls setZoom(1) directly.
    if (info.width > 0 && info.width <= 400 && info.height <= 300)
        mZoom->setCurrentIndex(1);
    else
        setZoom(1);
    closeOnEscape(*this);
    updateControls();
}

TVideoForm::~TVideoForm()
{
    stopSound();
}

const QImage& TVideoForm::frameImage() const
{
    return mView->image();
}

double TVideoForm::secondsOf(int index) const
{
    // At 15 fps, frame 30 starts at 2.0 s.
    return index / mFps;
}

QImage TVideoForm::imageOf(const video::VideoFrame& frame)
{
    // The QImage wraps the frame's bytes without copying them, with rows of width×3 bytes. copy()
    // gives the result its own pixels, so it outlives the frame.
    const QImage view(reinterpret_cast<const uchar*>(frame.rgb.data()), frame.width, frame.height, frame.width * 3,
        QImage::Format_RGB888);
    return view.copy();
}

void TVideoForm::showImage(int index, const QImage& image)
{
    mView->setImage(image);
    mShown = index;
}

void TVideoForm::remember(int index, const QImage& image)
{
    // The frames just decoded, so that stepping or dragging back a little
    // needs no decoding from the start (the reader can only go forward).
    mRecent[index] = image;
    // Trims the cache from begin() until it holds at most kRecentFrames images.
    while (mRecent.size() > kRecentFrames)
        mRecent.erase(mRecent.begin());
}

// mNext is the index of the frame the reader delivers next. A step back to a cached frame shows it
// without decoding. Going back, or more than two seconds (at least 2 frames) ahead, seeks and
// drops the cache. Otherwise frames are decoded forward, and the ones passed on the way are
// cached.
bool TVideoForm::advanceTo(int index)
{
    if (mFrameCount > 0)
        index = std::clamp(index, 0, mFrameCount - 1);
    if (index < mNext) {
        if (const auto recent = mRecent.find(index); recent != mRecent.end()) {
            showImage(index, recent->second);
            mFailure.clear();
            return true;
        }
    }
    try {
        // For example, at 25 fps with mNext 10, index 70 seeks because it lies past 10+50, while
        // index 40 decodes frames 10 to 40.
        if (index < mNext || index > mNext + 2 * std::max(1, static_cast<int>(mFps))) {
            // Back, or far ahead: the reader starts again from the nearest
            // frame it can decode from.
            mReader.seek(index);
            mNext = index;
            mRecent.clear();
        }
        std::optional<video::VideoFrame> last;
        while (mNext <= index) {
            auto frame = mReader.nextFrame();
            if (!frame)
                break;
            // mNext follows the index the reader reports, so a jump in its indices can end the
            // loop on a frame past the one asked for. At the end of the film, the last frame
            // delivered is shown.
            mNext = frame->index + 1;
            last = std::move(frame);
            // Only the frames passed on the way are converted here. The frame to show is converted
            // once after the loop.
            if (mNext <= index)
                remember(last->index, imageOf(*last));
        }
        if (last) {
            const QImage image = imageOf(*last);
            remember(last->index, image);
            showImage(last->index, image);
        }
        mFailure.clear();
        return true;
    } catch (const std::exception& e) {
        fail(e);
        return false;
    }
}

void TVideoForm::fail(const std::exception& e)
{
    const bool wasPlaying = mPlaying;
    pause();
    mFailure = qs(e.what());
    mPosition->setText(mFailure);
    // The film's position is unknown after a failure: the next step starts
    // again from a seek.
    mNext = std::numeric_limits<int>::max() / 2;
    // During construction the window is not yet visible, so a failure on the first frame appears
    // only in the position label.
    if (wasPlaying || isVisible())
        mServices.message(this, MessageKind::Error, mFailure);
}

void TVideoForm::play()
{
    if (mPlaying || mFrameCount == 0)
        return;
    // Playback is anchored at mPlayFrom and the restarted clock, and tick counts frames from
    // there.
    if (mShown >= mFrameCount - 1)
        advanceTo(0);   // from the start again after the end
    mPlaying = true;
    mPlayFrom = std::max(0, mShown);
    mClock.start();
    mTimer->start();
    startSound();
    updateControls();
}

void TVideoForm::pause()
{
    if (!mPlaying)
        return;
    mPlaying = false;
    mTimer->stop();
    stopSound();
    updateControls();
}

void TVideoForm::togglePlay()
{
    if (mPlaying)
        pause();
    else
        play();
}

void TVideoForm::stepForward()
{
    // Each step pauses first, so stepping while playing leaves the film stopped on the new frame.
    pause();
    if (mShown < mFrameCount - 1)
        advanceTo(mShown + 1);
    updateControls();
}

void TVideoForm::stepBack()
{
    pause();
    if (mShown > 0)
        advanceTo(mShown - 1);
    updateControls();
}

void TVideoForm::seekTo(int index)
{
    const bool playing = mPlaying;
    if (playing) {
        mTimer->stop();
        stopSound();
    }
    advanceTo(index);
    // A failed advanceTo has already paused the film through fail, so playback is not restarted.
    // Otherwise the clock and the sound start again from the new frame.
    if (playing && mPlaying) {
        mPlayFrom = mShown;
        mClock.start();
        mTimer->start();
        startSound();
    }
    updateControls();
}

void TVideoForm::tick()
{
    if (!mPlaying)
        return;
    // For example, from mPlayFrom 40 at 20 fps, 1.5 s elapsed gives frame 40+30=70. The frames in
    // between are never shown.
    const int target = mPlayFrom + static_cast<int>(mClock.nsecsElapsed() / 1e9 * mFps);
    if (target >= mFrameCount - 1) {
        advanceTo(mFrameCount - 1);
        pause();
        emit finished();
        return;
    }
    // On a failure, fail has already paused the film and written the reason in place of the
    // position.
    if (target > mShown && !advanceTo(target))
        return;
    updateControls();
}

void TVideoForm::setZoom(int zoom)
{
    zoom = std::clamp(zoom, 1, kMaxZoom);
    mView->setZoom(zoom);
    // Setting the index re-enters setZoom through the combo's signal. The index check ends that
    // round trip after one call.
    if (mZoom->currentIndex() != zoom - 1)
        mZoom->setCurrentIndex(zoom - 1);
    // The window fits the picture where the screen has room.
    const QSize wanted = mView->size() + QSize(4, 4);
    // The scroll area asks for the picture plus a 4-pixel margin, at most 1200×900. Larger
    // pictures scroll.
    mScroll->setMinimumSize(wanted.boundedTo(QSize(1200, 900)));
    adjustSize();
}

void TVideoForm::setSoundOn(bool on)
{
    mSoundOn = on;
    // Setting the box re-enters once through toggled, and the check stops it there.
    if (mSound->isChecked() != on)
        mSound->setChecked(on);
    if (!on)
        stopSound();
    else if (mPlaying)
        startSound();
}

bool TVideoForm::soundPlaying() const
{
    return mSink && mSink->state() == QAudio::ActiveState;
}

void TVideoForm::startSound()
{
    stopSound();
    // The sound is not started when it is switched off, has no bytes, or has no valid rate or
    // channel count.
    if (!mSoundOn || mAudioBytes.isEmpty() || mAudio.sampleRate <= 0 || mAudio.channels <= 0)
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;   // no sound device: the pictures play alone
    QAudioFormat format;
    format.setSampleRate(mAudio.sampleRate);
    format.setChannelCount(mAudio.channels);
    // 8-bit sound is played as unsigned bytes. Any other bit depth is played as signed 16-bit.
    format.setSampleFormat(mAudio.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return;
    const int frameBytes = mAudio.channels * (mAudio.bitsPerSample / 8);
    // The offset is counted in whole sample frames before being scaled to bytes, so it never falls
    // inside a sample. For example, stereo 16-bit sound uses 4 bytes per sample frame: at 22050
    // Hz, frame 30 at 15 fps is 2 s, which is 44100 frames or byte 176400.
    const auto start = static_cast<qint64>(secondsOf(std::max(0, mShown)) * mAudio.sampleRate) * frameBytes;
    if (start >= mAudioBytes.size())
        return;
    mSinkBuffer = new QBuffer(this);
    // QByteArray is implicitly shared, so the buffer reads the same bytes without copying them.
    mSinkBuffer->setData(mAudioBytes);
    mSinkBuffer->open(QIODevice::ReadOnly);
    mSinkBuffer->seek(start);
    mSink = new QAudioSink(device, format, this);
    mSink->start(mSinkBuffer);
}

void TVideoForm::stopSound()
{
    // The sink reads from the buffer, so the sink is stopped and deleted before the buffer.
    if (mSink) {
        mSink->stop();
        delete mSink;
        mSink = nullptr;
    }
    if (mSinkBuffer) {
        delete mSinkBuffer;
        mSinkBuffer = nullptr;
    }
}

QString TVideoForm::positionText() const
{
    const int shown = std::max(0, mShown);
    // For example, index 30 of 120 frames at 15 fps gives "Frame 31 of 120    0:02.00 / 0:08.00".
    return QStringLiteral("Frame %1 of %2    %3 / %4")
        .arg(shown + 1)
        .arg(mFrameCount)
        .arg(clockText(secondsOf(shown)))
        .arg(clockText(secondsOf(mFrameCount)));
}

void TVideoForm::updateControls()
{
    mPlayButton->setText(mPlaying ? QStringLiteral("&Pause") : QStringLiteral("&Play"));
    mBackButton->setEnabled(mShown > 0);
    mForwardButton->setEnabled(mShown >= 0 && mShown < mFrameCount - 1);
    if (mFailure.isEmpty())
        mPosition->setText(positionText());
    // While the user drags, the slider is left alone. When the window sets the value, the slider
    // sends no signals.
    if (!mSlider->isSliderDown() && mShown >= 0) {
        const QSignalBlocker block(mSlider);
        mSlider->setValue(mShown);
    }
}

void TVideoForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        togglePlay();
        return;
    case Qt::Key_Left:
        stepBack();
        return;
    case Qt::Key_Right:
        stepForward();
        return;
    case Qt::Key_Home:
        seekTo(0);
        return;
    case Qt::Key_End:
        // End goes to the last frame. Plus and Equal both zoom in.
        seekTo(mFrameCount - 1);
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        setZoom(mView->zoom() + 1);
        return;
    case Qt::Key_Minus:
        setZoom(mView->zoom() - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TVideoForm::closeEvent(QCloseEvent* event)
{
    // Pausing stops the timer and the sound before the window closes and deletes itself.
    pause();
    QWidget::closeEvent(event);
}

} // namespace quarvane::ui
