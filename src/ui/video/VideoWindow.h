// The program's own Smacker player: a window that plays a film read through
// FFmpeg, with its sound, and lets the user pause, step frame by frame, seek
// and zoom (1× to 4×, pixels kept sharp).
#pragma once

#include "video/VideoReader.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QAudioSink;
class QBuffer;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;

namespace quarvane::ui {

class UiServices;

// The picture, drawn at a whole multiple of its size without smoothing.
class VideoView : public QWidget {
    Q_OBJECT
public:
    explicit VideoView(QWidget* parent = nullptr);
    void setImage(QImage image);
    void setZoom(int zoom);
    int zoom() const { return mZoom; }
    const QImage& image() const { return mImage; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage mImage;
    int mZoom = 1;
};

class TVideoForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxZoom = 4;

    // Plays reader's film; title names it in the caption. The window frees
    // itself when closed. Opening shows the first frame, paused.
    TVideoForm(UiServices& services, video::VideoReader reader, const QString& title, QWidget* parent = nullptr);
    ~TVideoForm() override;

    void play();
    void pause();
    void togglePlay();
    // One frame on or back, pausing first.
    void stepForward();
    void stepBack();
    // Shows frame index (from 0; clamped); playing goes on from there.
    void seekTo(int index);
    void setZoom(int zoom);
    void setSoundOn(bool on);

    bool isPlaying() const { return mPlaying; }
    // The frame shown, from 0; -1 before any could be decoded.
    int currentFrame() const { return mShown; }
    int frameCount() const { return mFrameCount; }
    const video::VideoInfo& info() const { return mReader.info(); }
    const QImage& frameImage() const;
    // Whether the film's sound goes to a sound device now.
    bool soundPlaying() const;
    // The line of frame number and time under the picture.
    QString positionText() const;
    // The message of the last frame that could not be decoded; empty when none.
    const QString& failure() const { return mFailure; }

signals:
    // Emitted when playing reached the last frame and stopped.
    void finished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void tick();
    // Decodes frames up to index (from where the reader stands, or after a
    // seek) and shows the last; false when a frame could not be decoded.
    bool advanceTo(int index);
    static QImage imageOf(const video::VideoFrame& frame);
    void showImage(int index, const QImage& image);
    void remember(int index, const QImage& image);
    void fail(const std::exception& e);
    void startSound();
    void stopSound();
    void updateControls();
    double secondsOf(int index) const;

    UiServices& mServices;
    video::VideoReader mReader;
    int mFrameCount = 0;
    double mFps = 0.0;
    int mShown = -1;
    int mNext = 0;                 // the frame the reader gives next
    bool mPlaying = false;
    int mPlayFrom = 0;             // the frame shown when playing (re)started
    QElapsedTimer mClock;
    // The last frames decoded, by index: steps back show them at once.
    static constexpr std::size_t kRecentFrames = 48;
    std::map<int, QImage> mRecent;
    QString mFailure;

    video::AudioTrack mAudio;   // the sound's form; its samples are in mAudioBytes
    QByteArray mAudioBytes;
    QAudioSink* mSink = nullptr;
    QBuffer* mSinkBuffer = nullptr;
    bool mSoundOn = true;

    VideoView* mView;
    QScrollArea* mScroll;
    QSlider* mSlider;
    QPushButton* mPlayButton;
    QPushButton* mBackButton;
    QPushButton* mForwardButton;
    QCheckBox* mSound;
    QComboBox* mZoom;
    QLabel* mPosition;
    QLabel* mDetails;
    QTimer* mTimer;
};

} // namespace quarvane::ui
