// The start-up splash and the About window: one borderless window the size of
// its picture, centred over the main window (over the screen while the main
// window has no place yet), with the core's credits drawn over the picture's
// right part. The splash goes after 15 seconds; the About window starts
// scrolling the credits after 6 seconds, one pixel every 30 ms, block after
// block. Either goes at the first press of a mouse button or a key anywhere
// in the program, the press still reaching the window it was meant for unless
// that was this one, and when a dialog (an alert) comes up, so that nothing
// lies behind it. One window at a time.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

struct Dc;

class CSplashWnd : public QWidget {
public:
    static constexpr int kPictureWidth = 627;
    static constexpr int kPictureHeight = 168;
    static constexpr int kAboutDelayMs = 6000;
    static constexpr int kSplashDelayMs = 15000;
    static constexpr int kCreditsStepMs = 30;
    // The credits scroll right of this x.
    static constexpr int kCreditsBandLeft = 300;

    CSplashWnd(QWidget* parent, bool about);
    ~CSplashWnd() override;
    CSplashWnd(const CSplashWnd&) = delete;
    CSplashWnd& operator=(const CSplashWnd&) = delete;

    bool IsAbout() const { return m_bAbout; }
    // The first credits block could be built.
    bool CreditsReady() const { return m_bCreditsReady; }
    bool CreditsRunning() const { return m_bCreditsRunning; }
    bool TrueColor() const { return m_bTrueColor; }
    // The first timer: the splash closes, the About window starts its credits.
    void OnTimer();
    // One step of the scrolling credits: up one pixel, the band repainted.
    void StepCredits();
    // What the window shows: the picture with the credits over it.
    QImage Render();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    Dc* m_buffer = nullptr;
    QTimer m_timer;
    QTimer m_creditsTimer;
    bool m_bCreditsReady = false;
    bool m_bCreditsRunning = false;
    bool m_bAbout;
    bool m_bTrueColor;
};

// The command line's show-splash option; it governs the splash and the About
// window alike.
void SetSplashOption(bool show);
// Shows the splash (about false) or the About window over parent; nothing when
// the option is off or one is open already.
void ShowSplash(QWidget* parent, bool about);
// The window open now; null when none is.
CSplashWnd* SplashWindow();
// Hides the window and destroys it; the main window is repainted.
void CloseSplash();
// The picture of a screen of that many bits per pixel.
QImage SplashPicture(bool trueColor);
