// The idle step and the command, key, status-line, prompt, progress and
// dialog-layout services. The re-entry flags are plain globals: there is one
// UI thread, and a modal loop started from inside a step (a box shown by an
// idle task) leads back here through the idle driver's timers.
#include "platform/qt/host_services.h"

#include "core/interaction/key_host.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/base/idle.h"
#include "core/data/startup.h"
#include "core/interaction/commands.h"
#include "core/interaction/keyboard.h"
#include "core/interaction/status_tips.h"
#include "core/interaction/motion.h"
#include "core/model/motion_platform.h"
#include "core/model/motion_tick.h"
#include "core/model/sketch.h"
#include "core/model/sketch_view.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/host_idle.h"
#include "platform/qt/host_registry.h"

int32_t gModalAlert = 0;
int32_t gIdleStepBusy = 0;
int32_t gSymbolBarWanted = 0;
int32_t gTextPaletteRepositioning = 0;

namespace {

// Raises a flag for the life of the scope.
struct FlagScope {
    int32_t& flag;
    explicit FlagScope(int32_t& raised) : flag(raised) { flag = 1; }
    ~FlagScope() { flag = 0; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
};

// Every mode but custom-tool use (animating, paused, text editing) survives a command.
constexpr uint32_t kModesKeptByCommands = 14;
constexpr uint32_t kIdleCountViewCheck = 0xFF;

bool ShiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

void TrackShift(bool held)
{
    if (held != gCmdShiftMode)
        CmdSetShiftMode(held);
}

// After 256 idle calls of a run: the view extents follow the moving objects.
void FollowMotionWithExtents(uint32_t idleCount)
{
    if ((idleCount & 0xFF) != kIdleCountViewCheck || !gCurrentSketch || !gHostShell.viewsLagMotion)
        return;
    void* doc = gCurrentSketch->viewOwner;
    if (doc && gHostShell.viewsLagMotion(doc, gCurrentSketch))
        SkUpdateViewRect(false);
}

}  // namespace

bool HostIdleStep(uint32_t idleCount)
{
    if (gIdleStepBusy)
        return true;
    FlagScope busy(gIdleStepBusy);
    SketchScope front(gFrontSketch);
    TrackShift(ShiftHeld());
    bool more = false;
    if (gFrontSketch && gHostMenusReady) {
        if (!gModalAlert)
            more = SkUpdateWithPacing();
        FlushSketchWindow(true);
        FollowMotionWithExtents(idleCount);
    }
    if (more)
        HostKickIdleDriver();
    return more;
}

static bool SlotEnabled(uint16_t record)
{
    CmdFlush();
    int32_t text = 0;
    int32_t state = 0;
    int32_t enabled = 0;
    uint32_t argument = 0;
    return CmdRecordState(record, &text, &state, &enabled, &argument) && enabled;
}

// A quit request of the command closes the main window, which asks to save
// each document; the request is taken once, whatever the answers.
static void CloseOnQuitRequest()
{
    int32_t saveOnExit = 0;
    int32_t value = 0;
    if (!CoreQuitRequested(&saveOnExit, &value))
        return;
    CoreClearQuitRequest();
    if (QWidget* window = gHostShell.mainWindow ? gHostShell.mainWindow() : nullptr)
        window->close();
}

void HostRunCommandSlot(uint32_t slot)
{
    const auto record = static_cast<uint16_t>(slot);
    if (!SlotEnabled(record))
        return;
    SketchScope front(gFrontSketch);
    MotionEndModesExcept(kModesKeptByCommands);
    if (SlotEnabled(record))
        CmdExecute(record);
    // A move to where the cursor is lets the view recompute its hover feedback.
    if (gFrontSketch)
        QCursor::setPos(QCursor::pos());
    FlushSketchWindow(false);
    CloseOnQuitRequest();
}

namespace {

struct NavigationKey {
    int32_t key;
    int32_t code;
    int32_t altCode;  // 0: the key is ignored with Alt
};

constexpr NavigationKey kNavigationKeys[] = {
    {.key = kVkBack, .code = 6, .altCode = 0},   {.key = kVkReturn, .code = 8, .altCode = 0},
    {.key = kVkEscape, .code = 1, .altCode = 0}, {.key = kVkEnd, .code = 11, .altCode = 0},
    {.key = kVkHome, .code = 10, .altCode = 0},  {.key = kVkLeft, .code = 2, .altCode = 12},
    {.key = kVkUp, .code = 4, .altCode = 14},    {.key = kVkRight, .code = 3, .altCode = 13},
    {.key = kVkDown, .code = 5, .altCode = 15},  {.key = kVkDelete, .code = 7, .altCode = 0},
};
static_assert(std::size(kNavigationKeys) == 10);

}  // namespace

int32_t NavigationVirtualKey(int qtKey)
{
    static constexpr struct {
        int qt;
        int32_t virtualKey;
    } kKeys[] = {
        {Qt::Key_Backspace, kVkBack}, {Qt::Key_Return, kVkReturn}, {Qt::Key_Enter, kVkReturn},
        {Qt::Key_Escape, kVkEscape},  {Qt::Key_End, kVkEnd},       {Qt::Key_Home, kVkHome},
        {Qt::Key_Left, kVkLeft},      {Qt::Key_Up, kVkUp},         {Qt::Key_Right, kVkRight},
        {Qt::Key_Down, kVkDown},      {Qt::Key_Delete, kVkDelete},
    };
    for (const auto& row : kKeys)
        if (row.qt == qtKey)
            return row.virtualKey;
    return 0;
}

int32_t NavigationKeyCode(int32_t virtualKey, bool ctrl, bool alt)
{
    if (ctrl)
        return 0;
    for (const NavigationKey& row : kNavigationKeys)
        if (row.key == virtualKey)
            return alt ? row.altCode : row.code;
    return 0;
}

bool HandleNavigationKey(int32_t virtualKey)
{
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    const int32_t code = NavigationKeyCode(virtualKey, mods & Qt::ControlModifier, mods & Qt::AltModifier);
    if (code == 0)
        return false;
    SketchScope front(gFrontSketch);
    return KeyNavigate(code, (mods & Qt::ShiftModifier) ? kKeyCycleModifier : 0);
}

namespace {

// Whether Shift is held, as a key event tells it: Shift's own press and
// release, or the modifiers of any other key.
bool ShiftHeldAt(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Shift)
        return key.type() != QEvent::KeyRelease;
    return key.modifiers() & Qt::ShiftModifier;
}

// Tracks which arrow keys are held (Qt has no asynchronous key state) and,
// while a nudge reading runs, takes the arrow key events out. Every key event
// also brings the commands' Shift forms up to date before any shortcut runs,
// since no idle step need come between Shift and the key it modifies.
class ArrowKeyWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool press = event->type() == QEvent::KeyPress;
        if (!press && event->type() != QEvent::KeyRelease && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        TrackShift(ShiftHeldAt(*key));
        if (event->type() == QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const int index = Index(key->key());
        if (index < 0)
            return QObject::eventFilter(watched, event);
        if (press || !key->isAutoRepeat())
            held[static_cast<size_t>(index)] = press;
        pressed[static_cast<size_t>(index)] = pressed[static_cast<size_t>(index)] || press;
        return reading;
    }
    // Left, Up, Right, Down: 0..3; -1 for any other key.
    static int Index(int key) { return key >= Qt::Key_Left && key <= Qt::Key_Down ? key - Qt::Key_Left : -1; }

    std::array<bool, 4> held{};
    std::array<bool, 4> pressed{};
    bool reading = false;
};

ArrowKeyWatcher* gArrowWatcher = nullptr;

}  // namespace

void HostWatchArrowKeys()
{
    if (gArrowWatcher || !QCoreApplication::instance())
        return;
    gArrowWatcher = new ArrowKeyWatcher;
    gArrowWatcher->setParent(QCoreApplication::instance());
    QObject::connect(gArrowWatcher, &QObject::destroyed, [] { gArrowWatcher = nullptr; });
    QCoreApplication::instance()->installEventFilter(gArrowWatcher);
}

bool HostReadArrowNudge(int32_t, int16_t delta[2])
{
    delta[0] = delta[1] = 0;
    HostWatchArrowKeys();
    if (!gArrowWatcher)
        return false;
    {
        // The queued key events reach the watcher and are taken out there.
        HostIdleHold hold;
        gArrowWatcher->reading = true;
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        gArrowWatcher->reading = false;
    }
    static constexpr std::array<int16_t, 4> kDx = {-1, 0, 1, 0};
    static constexpr std::array<int16_t, 4> kDy = {0, -1, 0, 1};
    bool any = false;
    for (size_t i = 0; i < 4; ++i) {
        if (!gArrowWatcher->held[i] && !gArrowWatcher->pressed[i])
            continue;
        delta[0] = static_cast<int16_t>(delta[0] + kDx[i]);
        delta[1] = static_cast<int16_t>(delta[1] + kDy[i]);
        any = true;
    }
    gArrowWatcher->pressed = {};
    return any;
}

void HostSetStatusText(const char* text)
{
    if (!gHostShell.setStatusText)
        return;
    gHostShell.setStatusText(text ? text : "");
}

namespace {

constexpr int32_t kStatusTaskPriority = 5;
IdleTask gStatusTask{};
std::array<char, 256> gShownTip{};

// The core's current status tip, empty for none.
const char* CurrentTip()
{
    const char* tip = nullptr;
    TipGetText(&tip);
    return tip ? tip : "";
}

void RefreshStatusLine()
{
    const char* tip = CurrentTip();
    if (std::strncmp(tip, gShownTip.data(), gShownTip.size()) == 0)
        return;
    std::strncpy(gShownTip.data(), tip, gShownTip.size() - 1);
    HostSetStatusText(tip);
}

int32_t StatusTask(IdleTask*, int32_t)
{
    RefreshStatusLine();
    return 0;
}

}  // namespace

void StartOrStopStatusIdleTask(int32_t now)
{
    if (!now) {
        IdleAdd(&gStatusTask, StatusTask, kStatusTaskPriority);
        return;
    }
    if (gStatusTask.active)
        IdleRemove(&gStatusTask);
    RefreshStatusLine();
}

bool HostPromptText(const char* caption, const char* label, char* text, int32_t capacity)
{
    if (!gHostShell.promptText || !text || capacity <= 0)
        return false;
    text[capacity - 1] = 0;
    const bool ok = gHostShell.promptText(caption, label, text, capacity);
    text[capacity - 1] = 0;
    return ok;
}

void ProgressOpenWindow(void** window, const char* caption, int32_t range, bool cancellable)
{
    *window = gHostShell.progressOpen ? gHostShell.progressOpen(caption, range, cancellable) : nullptr;
    if (!*window)
        return;
    // The window is modal: it blocks the others, which stay enabled so that
    // the window, their child, stays usable.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void ProgressStep(void* window, int32_t position)
{
    if (window && gHostShell.progressSetPosition)
        gHostShell.progressSetPosition(window, position);
    HostIdleHold hold;
    QCoreApplication::processEvents();
}

void ProgressCloseWindow(void* window)
{
    if (!window)
        return;
    QGuiApplication::restoreOverrideCursor();
    if (gHostShell.progressClose)
        gHostShell.progressClose(window);
}

namespace {

enum class StretchGroup { kNone, kUpper, kLower };

struct HeightShares {
    int32_t upper;
    int32_t lower;
};

// The group of the last stretching grouped entry takes dy (or what keeps its
// controls at their minimum); the other group takes the rest.
HeightShares ShareHeightChange(const LayoutAnchor* anchors, std::span<LayoutRect*> rects, int32_t dy)
{
    StretchGroup group = StretchGroup::kNone;
    HeightShares shares{.upper = dy, .lower = dy};
    for (size_t i = 0; anchors[i].id != 0; ++i) {
        const LayoutAnchor& a = anchors[i];
        if (!rects[i] || !(a.flags & kAnchorStretchHeight))
            continue;
        const int32_t h = rects[i]->bottom - rects[i]->top;
        const bool belowMinimum = a.minHeight != 0 && h + dy < a.minHeight;
        if (a.flags & kAnchorUpperGroup) {
            if (group != StretchGroup::kUpper)
                shares.upper = dy;
            group = StretchGroup::kUpper;
            if (belowMinimum)
                shares.upper = std::max(shares.upper, a.minHeight - h);
        } else if (a.flags & kAnchorLowerGroup) {
            if (group != StretchGroup::kLower)
                shares.lower = dy;
            group = StretchGroup::kLower;
            if (belowMinimum)
                shares.lower = std::max(shares.lower, a.minHeight - h);
        }
    }
    if (group == StretchGroup::kUpper)
        shares.lower = dy - shares.upper;
    else if (group == StretchGroup::kLower)
        shares.upper = dy - shares.lower;
    return shares;
}

// +1 or -1 when an odd change would leave a centred control half a pixel off.
int32_t CentreRounding(int32_t delta, int32_t size)
{
    if (delta % 2 == 0)
        return 0;
    if (delta > 0 && size % 2 == 0)
        return 1;
    if (delta < 0 && size % 2 != 0)
        return -1;
    return 0;
}

void MoveHorizontally(LayoutRect* r, uint16_t flags, int32_t dx, int32_t round)
{
    if (flags & kAnchorStretchWidth) {
        r->right += dx;
    } else if (flags & kAnchorMoveRight) {
        r->left += dx;
        r->right += dx;
    } else if (flags & kAnchorCentreX) {
        r->left += dx / 2 + round;
        r->right += dx / 2 + round;
    }
}

void MoveVertically(LayoutRect* r, uint16_t flags, int32_t dy, int32_t round, HeightShares shares)
{
    const bool upper = flags & kAnchorUpperGroup;
    const bool lower = flags & kAnchorLowerGroup;
    if (flags & kAnchorStretchHeight) {
        if (upper) {
            r->bottom += shares.upper;
        } else if (lower) {
            r->top += shares.upper;
            r->bottom += dy;
        } else {
            r->bottom += dy;
        }
    } else if (flags & kAnchorMoveBottom) {
        r->top += lower ? shares.upper : dy;
        r->bottom += dy;
    } else if (flags & kAnchorCentreY) {
        r->top += dy / 2 + round;
        r->bottom += dy / 2 + round;
    } else if (upper) {
        r->bottom += shares.upper;
    }
}

}  // namespace

void LayoutAnchoredRects(const LayoutAnchor* anchors, std::span<LayoutRect*> rects, LayoutSize* lastSize,
                         int32_t width, int32_t height)
{
    if (!anchors)
        return;
    const int32_t dx = width - lastSize->width;
    const int32_t dy = height - lastSize->height;
    const int32_t xRound = CentreRounding(dx, width);
    const int32_t yRound = CentreRounding(dy, height);
    const HeightShares shares = ShareHeightChange(anchors, rects, dy);
    *lastSize = {.width = width, .height = height};
    for (size_t i = 0; anchors[i].id != 0; ++i) {
        if (!rects[i])
            continue;
        MoveHorizontally(rects[i], anchors[i].flags, dx, xRound);
        MoveVertically(rects[i], anchors[i].flags, dy, yRound, shares);
    }
}

QWidget* FindControlById(QWidget* window, int32_t id)
{
    if (!window)
        return nullptr;
    for (QWidget* child : window->findChildren<QWidget*>())
        if (child->property(kControlIdProperty).toInt() == id)
            return child;
    return nullptr;
}

void HostLayoutDialogControls(QWidget* window, const LayoutAnchor* anchors, LayoutSize* lastSize, int32_t width,
                              int32_t height)
{
    if (!anchors || !window)
        return;
    size_t count = 0;
    while (anchors[count].id != 0)
        ++count;
    std::vector<QWidget*> controls(count);
    std::vector<LayoutRect> rects(count);
    std::vector<LayoutRect*> present(count);
    for (size_t i = 0; i < count; ++i) {
        controls[i] = FindControlById(window, anchors[i].id);
        if (!controls[i])
            continue;
        const QRect g = controls[i]->geometry();
        rects[i] = {.left = g.left(), .top = g.top(), .right = g.left() + g.width(), .bottom = g.top() + g.height()};
        present[i] = &rects[i];
    }
    LayoutAnchoredRects(anchors, present, lastSize, width, height);
    for (size_t i = 0; i < count; ++i) {
        if (!controls[i])
            continue;
        const LayoutRect& r = rects[i];
        controls[i]->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        controls[i]->update();
    }
}
