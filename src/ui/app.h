#pragma once

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "ui/seams.h"
#include "ui/theme.h"

namespace keyvora::engine {
class TestRun;
struct Score;
}  // namespace keyvora::engine
namespace keyvora::storage {
class ResultsStore;
}

namespace keyvora::ui {

class TextView;
class FigureText;

/// The sound switch's texts, in the header and on the test screen.
inline const QString SOUND_ON = QStringLiteral("🔊 SOUND ON");
inline const QString SOUND_OFF = QStringLiteral("🔇 SOUND OFF");

/// The main window. Owns, for the life of the process, the results store, the active profile
/// name, the sound flag, the test run with its pending tick, and the decoded logo images. Exactly
/// one screen lives in the main area at a time; every screen starts with clear().
///
/// The shell is in app.cpp; each screen or flow has its own source file.
class App : public QMainWindow {
    Q_OBJECT

public:
    /// Runs the start-up steps after the data folder exists: window, icons, results store
    /// (throws storage::StorageError when it cannot be opened), state, profile name, shell,
    /// dashboard.
    App(Seams seams, std::filesystem::path data_dir, QWidget* parent = nullptr);
    ~App() override;

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Screens (each begins with clear()).
    void dashboard();                 // dashboard.cpp
    void setup(const QString& lang);  // setup_screen.cpp
    void history();                   // history.cpp
    void settings();                  // settings_screen.cpp

    // Flows drawn over the current screen.
    void custom();  // custom_flow.cpp
    void exam();    // custom_flow.cpp
    void about();   // settings_screen.cpp

    // Test machinery (test_screen.cpp, history.cpp for finish).
    void start(const QString& name, const QString& lesson, const QString& lang, int mins,
               const std::optional<QString>& text = std::nullopt,
               const std::optional<QString>& custom_font = std::nullopt);
    void typed();
    void beep(bool bad);
    void update_stats(const engine::Score& score);
    void tick();
    void finish();

    // Shell (app.cpp).
    /// Ends a running test without a result, cancels the pending tick and empties the main
    /// area. The main area keeps its QVBoxLayout (no margins, no spacing): a screen adds its
    /// widgets to main_area()->layout(). The old widgets leave the main area at once and are
    /// deleted when control returns to the event loop, so a button may clear its own screen.
    void clear();
    void toggle_sound();
    /// A shadow frame and the card inside it, inset 4 px right and bottom.
    std::pair<QFrame*, QFrame*> _card(QWidget* parent, const QString& bg = QStringLiteral("white"),
                                      const QString& shadow = theme::str(theme::CARD_SHADOW),
                                      const QString& relief = QStringLiteral("raised"));
    /// Swaps the button's background to `hover` while the pointer is over it.
    void _hover(QPushButton* button, const QString& normal, const QString& hover);

    /// Runs an event handler. A failure it throws ends that handler only and goes to the error
    /// stream; the window stays up.
    static void run_guarded(const std::function<void()>& handler);

    QString _load_profile_name() const;
    /// Writes the profile file, then makes the name active and updates the badge. Throws on
    /// failure.
    void _save_profile_name(const QString& name);
    std::filesystem::path _profile_path() const;

    // Read by tests.
    bool running() const;
    bool sound() const { return sound_; }
    const QString& profile_name() const { return profile_name_; }
    QFrame* main_area() const { return main_; }
    engine::TestRun& test_run() { return *run_; }
    storage::ResultsStore& results() { return *db_; }

private:
    void _set_hd_window_icon();
    void build();
    void make_side();
    void open_web_site();

    Seams seams_;
    std::filesystem::path data_dir_;
    std::unique_ptr<storage::ResultsStore> db_;
    std::unique_ptr<engine::TestRun> run_;
    QPointer<QTimer> timer_;  // the pending tick, if any
    bool sound_ = true;
    QString profile_name_;
    QString web_address_;  // the maker's address as shown, e.g. "www.ombriq.example"

    // Shell widgets, built once.
    QPointer<QLabel> profile_badge_;
    QPointer<QPushButton> soundbtn_;
    QPointer<QFrame> side_;
    QPointer<QFrame> main_;

    // Test screen state; the widgets die with the next clear().
    std::optional<QString> soundvar_;      // text of the test screen's sound button
    QPointer<QPushButton> test_soundbtn_;  // shows soundvar_ while a test screen exists
    QPointer<TextView> refbox_;
    QPointer<TextView> box_;
    std::map<QString, QPointer<FigureText>> mv_;  // "TIME", "WPM", "KPM", "ERRORS", "ACCURACY"
    QPointer<FigureText> progress_;
    QPointer<FigureText> remark_;

    // Decoded images, alive while shown.
    QImage logo_source_;  // "Logo main PNG.png" as decoded, released once the shell is built
    QImage window_icon_;
    QImage hlogo_;
    QImage slogo_;
    QImage home_logo_;
};

}  // namespace keyvora::ui
