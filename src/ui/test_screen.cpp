// The test screen: badges, live figure tiles, reference and typing boxes, side cards and the
// bottom bar; the key-release handler and the half-second tick.
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "engine/engine.h"
#include "ui/app.h"
#include "ui/figure_text.h"
#include "ui/text_view.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace keyvora::ui {

namespace {

using theme::str;

constexpr int TICK_MS = 500;
constexpr int BAD_HZ = 260;
constexpr int BAD_MS = 80;
constexpr int GOOD_HZ = 720;
constexpr int GOOD_MS = 35;

const QString KRUTI_DEV = QStringLiteral("Kruti Dev 010");

struct Tile {
    const char16_t* key;
    const char16_t* initial;
    const char16_t* caption;
    const char16_t* colour;
};

constexpr Tile TILES[] = {
    {u"TIME", u"00:00", u"REMAINING", theme::TILE_TIME},
    {u"WPM", u"0.0", u"WORDS / MIN", theme::TILE_WPM},
    {u"KPM", u"0.0", u"KEYS / MIN", theme::TILE_KPM},
    {u"ERRORS", u"0", u"MISTAKES", theme::TILE_ERRORS},
    {u"ACCURACY", u"100.0%", u"EXCELLENT", theme::TILE_ACCURACY},
};

int word_count(std::u32string_view text) {
    int words = 0;
    bool in_word = false;
    for (const char32_t c : text) {
        const bool space = engine::is_white_space(c);
        if (!space && !in_word) {
            ++words;
        }
        in_word = !space;
    }
    return words;
}

QFont box_font(const QString& family, int points) {
    QFont font(family);
    font.setPointSize(points);
    return font;
}

}  // namespace

void App::start(const QString& name, const QString& lesson, const QString& lang, int mins,
                const std::optional<QString>& text, const std::optional<QString>& custom_font) {
    if (name.isEmpty()) {
        seams_.dialogs.warning(this, QStringLiteral("Required"),
                               QStringLiteral("Student Name दर्ज करें।"));
        return;
    }
    clear();

    std::u32string lang_field = lang.toStdU32String();
    std::optional<std::u32string> font_field;
    if (custom_font) {
        font_field = custom_font->toStdU32String();
    }
    std::u32string source;
    if (text) {
        const std::u32string given = text->toStdU32String();
        if (engine::is_unicode_hindi(given)) {
            source = engine::unicode_to_krutidev(given);
            font_field = KRUTI_DEV.toStdU32String();
            lang_field = U"Hindi";
        } else {
            source = given;
        }
    } else {
        source = engine::build_matter(lang.toStdU32String(), lesson.toStdU32String(), mins);
    }
    run_->start(name.toStdU32String(), lesson.toStdU32String(), lang_field, font_field, source,
                mins * 60);
    const QString font_name = font_field ? QString::fromStdU32String(*font_field) : QString();
    const int words = mins * 50;

    const auto [region, rl] = screen_region(main_, QStringLiteral("test_screen"), {24, 18, 24, 18});

    // Badge row.
    auto* badges = new QHBoxLayout();
    badges->setSpacing(8);
    const QString flag =
        lang == QStringLiteral("English") ? QStringLiteral("🇬🇧") : QStringLiteral("🇮🇳");
    const std::pair<QString, std::pair<const char16_t*, const char16_t*>> badge_texts[] = {
        {QStringLiteral("👤  ") + name, {theme::BADGE_NAME_FG, theme::BADGE_NAME_BG}},
        {flag + QStringLiteral("  ") + lang, {theme::BADGE_LANG_FG, theme::BADGE_LANG_BG}},
        {QStringLiteral("⌨  ") + lesson, {theme::BADGE_LESSON_FG, theme::BADGE_LESSON_BG}},
        {QStringLiteral("🎯  %1 WORDS").arg(words), {theme::BADGE_WORDS_FG, theme::BADGE_WORDS_BG}},
    };
    int badge_index = 0;
    for (const auto& [badge_text, colours] : badge_texts) {
        QLabel* badge =
            make_label(region, badge_text,
                       theme::label_css(colours.first, colours.second, theme::BADGE_FONT, 16, 10));
        badge->setObjectName(QStringLiteral("badge_%1").arg(badge_index++));
        badges->addWidget(badge);
    }
    badges->addStretch(1);
    rl->addLayout(badges);

    // Figure tiles.
    rl->addSpacing(10);
    auto* tiles = new QHBoxLayout();
    tiles->setContentsMargins(5, 0, 5, 4);
    tiles->setSpacing(10);
    mv_.clear();
    for (const Tile& tile : TILES) {
        auto [shadow, card] =
            inset_card(region, str(theme::WHITE), str(theme::FORM_SHADOW), 2, {0, 0, 2, 2});
        shadow->setObjectName(QStringLiteral("tile_") + str(tile.key));
        auto* cl = new QVBoxLayout(card);
        cl->setContentsMargins(2, 2, 2, 2);
        cl->setSpacing(0);
        cl->addWidget(make_strip(card, str(tile.colour), 0, 4));
        cl->addSpacing(9);
        cl->addWidget(make_label(card, str(tile.key),
                                 theme::label_css(tile.colour, theme::WHITE, theme::TILE_KEY_FONT)),
                      0, Qt::AlignHCenter);
        auto* value = new FigureText(
            str(tile.initial), QStringLiteral("0000.0%"), theme::font(theme::TILE_VALUE_FONT),
            QColor(str(theme::TILE_VALUE_FG)), QColor(str(theme::WHITE)), card);
        value->setObjectName(QStringLiteral("value_") + str(tile.key));
        cl->addWidget(value);
        cl->addWidget(make_label(card, str(tile.caption),
                                 theme::label_css(theme::TILE_CAPTION_FG, theme::WHITE,
                                                  theme::TILE_CAPTION_FONT)),
                      0, Qt::AlignHCenter);
        cl->addSpacing(9);
        mv_[str(tile.key)] = value;
        tiles->addWidget(shadow, 1);
    }
    rl->addLayout(tiles);
    rl->addSpacing(10);

    // Middle: the boxes at the left, the side cards at the right.
    auto* middle = new QHBoxLayout();
    middle->setSpacing(12);
    auto* left = new QVBoxLayout();
    left->setSpacing(0);
    const QString box_label_css =
        theme::label_css(theme::BOX_LABEL_FG, theme::WINDOW_BG, theme::BOX_LABEL_FONT);
    left->addWidget(
        make_label(region, QStringLiteral("REFERENCE TEXT  •  %1 WORDS").arg(word_count(source)),
                   box_label_css),
        0, Qt::AlignLeft);

    QFont ref_font;
    QFont typing_font;
    if (lang == QStringLiteral("Hindi") || font_name == KRUTI_DEV) {
        ref_font = typing_font = theme::font(theme::HINDI_BOX_FONT);
    } else if (!font_name.isEmpty()) {
        ref_font = typing_font = box_font(font_name, theme::CUSTOM_BOX_POINTS);
    } else {
        ref_font = theme::font(theme::REF_FONT);
        typing_font = theme::font(theme::TYPING_FONT);
    }
    const bool hindi = lang == QStringLiteral("Hindi");

    TextView::Look ref_look;
    ref_look.text = QColor(str(hindi ? theme::REF_HINDI_FG : theme::REF_FG));
    ref_look.background = QColor(str(hindi ? theme::REF_HINDI_BG : theme::REF_BG));
    ref_look.border = QColor(str(theme::BOX_BORDER));
    ref_look.caret = QColor(str(theme::CARET));
    ref_look.correct = QColor(str(theme::TAG_CORRECT));
    ref_look.wrong = QColor(str(theme::TAG_WRONG));
    ref_look.marker = QColor(str(theme::TAG_CURRENT));
    ref_look.selection = QColor(str(theme::SELECTION_BG));
    ref_look.selection_text = ref_look.text;
    ref_look.border_width = 1;
    ref_look.pad_x = 14;
    ref_look.pad_y = 12;
    ref_look.space_above = 3;
    ref_look.space_below = 4;

    auto* refbox = new TextView(region);
    refbox->setObjectName(QStringLiteral("refbox"));
    refbox->setFont(ref_font);
    refbox->set_look(ref_look);
    refbox->set_read_only(true);
    refbox->set_requested_lines(6);
    refbox->set_text(source);
    refbox->set_cursor_position(0);
    refbox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refbox_ = refbox;
    left->addSpacing(3);
    left->addWidget(refbox);
    left->addSpacing(8);
    left->addWidget(make_label(region, QStringLiteral("TYPE HERE"), box_label_css), 0,
                    Qt::AlignLeft);

    TextView::Look typing_look = ref_look;
    typing_look.text = QColor(str(theme::TYPING_FG));
    typing_look.background = QColor(str(theme::TYPING_BG));
    typing_look.selection_text = typing_look.text;
    typing_look.border_width = 2;
    typing_look.pad_x = 15;
    typing_look.pad_y = 15;
    typing_look.space_above = 0;
    typing_look.space_below = 0;

    auto* box = new TextView(region);
    box->setObjectName(QStringLiteral("box"));
    box->setFont(typing_font);
    box->set_look(typing_look);
    box->set_requested_lines(12);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    box_ = box;
    left->addSpacing(3);
    left->addWidget(box, 1);
    middle->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    right->setSpacing(12);
    right->setContentsMargins(0, 6, 0, 6);
    const auto side_card = [&](const QString& title, const QString& content, const QString& widest,
                               const theme::FontSpec& content_font) {
        auto [shadow, card] = inset_card(region, str(theme::INFO_CARD_BG),
                                         str(theme::SIDE_CARD_SHADOW), 1, {2, 2, 2, 2});
        shadow->setFixedWidth(220);
        auto* cl = new QVBoxLayout(card);
        cl->setContentsMargins(12 + 1, 12 + 1, 12 + 1, 12 + 1);
        cl->setSpacing(0);
        cl->addWidget(make_label(card, title,
                                 theme::label_css(theme::INFO_TITLE_FG, theme::INFO_CARD_BG,
                                                  theme::INFO_TITLE_FONT)),
                      0, Qt::AlignLeft);
        cl->addSpacing(10);
        FigureText* value = nullptr;
        if (widest.isEmpty()) {  // fixed text
            QLabel* fixed = make_label(
                card, content, theme::label_css(theme::WHITE, theme::INFO_CARD_BG, content_font));
            fixed->setAlignment(Qt::AlignCenter);
            cl->addWidget(fixed, 0, Qt::AlignHCenter);
        } else {
            value =
                new FigureText(content, widest, theme::font(content_font),
                               QColor(str(theme::WHITE)), QColor(str(theme::INFO_CARD_BG)), card);
            cl->addWidget(value);
        }
        cl->addSpacing(10);
        right->addWidget(shadow);
        return value;
    };
    side_card(QStringLiteral("KEYBOARD GUIDE"), QStringLiteral("⌨\nCorrect finger position"),
              QString(), theme::GUIDE_FONT);
    progress_ = side_card(QStringLiteral("PROGRESS"), QStringLiteral("0%"), QStringLiteral("100%"),
                          theme::TILE_VALUE_FONT);
    progress_->setObjectName(QStringLiteral("progress"));
    remark_ = side_card(QStringLiteral("REMARK"), QStringLiteral("Excellent"),
                        QStringLiteral("Very Good"), theme::TILE_VALUE_FONT);
    remark_->setObjectName(QStringLiteral("remark"));
    right->addStretch(1);
    middle->addLayout(right);
    rl->addLayout(middle, 1);

    // Bottom bar.
    rl->addSpacing(12);
    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(8);
    QLabel* test_time =
        make_label(region,
                   QStringLiteral("⏱ TEST TIME  %1:00   •   🎯 %2 WORDS")
                       .arg(mins, 2, 10, QLatin1Char('0'))
                       .arg(words),
                   theme::label_css(theme::WHITE, theme::TEST_TIME_BG, theme::GUIDE_FONT, 18, 12));
    test_time->setObjectName(QStringLiteral("test_time"));
    bottom->addWidget(test_time);
    soundvar_ = sound_ ? SOUND_ON : SOUND_OFF;
    auto* sound_button = new QPushButton(*soundvar_, region);
    sound_button->setObjectName(QStringLiteral("test_sound_button"));
    sound_button->setStyleSheet(theme::button_css(theme::WHITE, theme::TEST_SOUND_BG,
                                                  theme::TEST_SOUND_PRESSED, nullptr,
                                                  theme::BUTTON_FONT, 15, 11, true));
    sound_button->setFocusPolicy(Qt::NoFocus);
    test_soundbtn_ = sound_button;
    bottom->addWidget(sound_button);
    bottom->addStretch(1);
    auto* end_button = new QPushButton(QStringLiteral("■ END TEST"), region);
    end_button->setObjectName(QStringLiteral("end_test"));
    end_button->setStyleSheet(theme::button_css(theme::WHITE, theme::END_TEST_BG,
                                                theme::END_TEST_PRESSED, nullptr,
                                                theme::START_BUTTON_FONT, 28, 11, true));
    end_button->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(end_button);
    rl->addLayout(bottom);
    rl->addSpacing(12);

    connect(sound_button, &QPushButton::clicked, this, [this] { toggle_sound(); });
    connect(end_button, &QPushButton::clicked, this, [this] { run_guarded([this] { finish(); }); });
    connect(box, &TextView::key_released, this, [this] { run_guarded([this] { typed(); }); });

    box->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });

    tick();
}

void App::typed() {
    if (!running() || !box_) {
        return;
    }
    const std::u32string& t = box_->text();
    run_->key_release(t);

    const std::u32string& source = run_->source();
    // Every position is tagged by its own character and the source's at that position, so the
    // tags before the first edited character stand; the rest are recomputed.
    const std::size_t from = std::min<std::size_t>(box_->states_valid_before(), t.size());
    std::vector<CharState> tail(t.size() - from);
    for (std::size_t i = from; i < t.size(); ++i) {
        tail[i - from] =
            engine::is_correct_at(source, t, i) ? CharState::Correct : CharState::Wrong;
    }
    box_->set_states_from(static_cast<int>(from), std::move(tail));
    box_->ensure_visible(box_->cursor_position());

    if (!source.empty() && refbox_) {
        const int marker = static_cast<int>(engine::marker_position(source.size(), t.size()));
        refbox_->set_marker(marker);
        refbox_->ensure_visible(marker);
    }
    if (!t.empty()) {
        beep(engine::last_is_bad(source, t));
    }
    update_stats(run_->score(t));
}

void App::beep(bool bad) {
    if (!sound_) {
        return;
    }
    try {
        seams_.beeper.beep(bad ? BAD_HZ : GOOD_HZ, bad ? BAD_MS : GOOD_MS);
    } catch (...) {
        // A missing or failing beeper is not the student's problem.
    }
}

void App::update_stats(const engine::Score& score) {
    const engine::Figures figures = run_->figures(score);
    const std::pair<const char16_t*, const std::string*> values[] = {
        {u"TIME", &figures.time},     {u"WPM", &figures.wpm},           {u"KPM", &figures.kpm},
        {u"ERRORS", &figures.errors}, {u"ACCURACY", &figures.accuracy},
    };
    for (const auto& [key, value] : values) {
        const auto it = mv_.find(str(key));
        if (it != mv_.end() && it->second) {
            it->second->setText(QString::fromStdString(*value));
        }
    }
    if (progress_) {
        progress_->setText(QString::fromStdString(figures.progress));
    }
    if (remark_) {
        remark_->setText(QString::fromStdString(figures.remark));
    }
}

void App::tick() {
    if (!running()) {
        return;
    }
    update_stats(run_->score(box_ ? box_->text() : std::u32string()));
    if (run_->timed_out()) {
        finish();
        return;
    }
    // One pending tick at a time: the same single-shot timer is restarted.
    if (!timer_) {
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, [this] { run_guarded([this] { tick(); }); });
    }
    timer_->start(TICK_MS);
}

}  // namespace keyvora::ui
