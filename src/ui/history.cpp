// The end of a test (result box, stored row) and the history screen.
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

#include "engine/engine.h"
#include "storage/storage.h"
#include "ui/app.h"
#include "ui/history_model.h"
#include "ui/text_view.h"
#include "ui/theme.h"

namespace keyvora::ui {

namespace {

using theme::str;

constexpr int ROW_HEIGHT = 28;

// Keeps the columns filling the table's width: on every resize of the viewport each column gets
// its share of the natural widths, so none is pushed out of sight on a narrow window.
class FitColumns : public QObject {
public:
    explicit FitColumns(QTableView* table) : QObject(table), table_(table) {
        table->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == table_->viewport()) {
            const std::vector<int> widths =
                HistoryModel::fitted_widths(table_->viewport()->width());
            for (int column = 0; column < HistoryModel::COLUMNS; ++column) {
                table_->horizontalHeader()->resizeSection(column, widths[column]);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* table_;
};

}  // namespace

void App::finish() {
    if (!running()) {
        return;
    }
    if (timer_) {
        timer_->stop();
        timer_->deleteLater();
    }
    timer_ = nullptr;

    const std::u32string typed = box_ ? box_->text() : std::u32string();
    const std::optional<engine::FinalResult> result = run_->finish(typed);
    if (!result) {
        return;
    }
    storage::ResultRecord record;
    record.student = engine::encode_utf8(result->student);
    record.lesson = engine::encode_utf8(result->lesson);
    record.language = engine::encode_utf8(result->lang);
    record.minutes = result->minutes;
    record.total = result->total;
    record.wrong = result->wrong;
    record.kpm = result->kpm;
    record.wpm = result->wpm;
    record.accuracy = result->accuracy;
    record.remark = result->remark;
    try {
        db_->insert(record);
    } catch (const std::exception& failure) {
        // The test is already stopped; the student must learn that it was not saved. The
        // failure goes on to the handler's guard, which writes it to the error stream.
        seams_.dialogs.error(this, QStringLiteral("Error"), QString::fromUtf8(failure.what()));
        throw;
    }

    // The box's figures take the same one-decimal rule as the tiles.
    const engine::Score score{typed, result->wrong, result->kpm, result->wpm, result->accuracy};
    const engine::Figures figures =
        engine::figure_texts(score, run_->source(), run_->duration(), 0.0);
    const QString text = QStringLiteral("Student: ") + QString::fromStdU32String(result->student) +
                         QStringLiteral("\n\nWPM: ") + QString::fromStdString(figures.wpm) +
                         QStringLiteral("\nKPM: ") + QString::fromStdString(figures.kpm) +
                         QStringLiteral("\nErrors: ") + QString::number(result->wrong) +
                         QStringLiteral("\nAccuracy: ") + QString::fromStdString(figures.accuracy) +
                         QStringLiteral("\nRemark: ") + QString::fromStdString(result->remark);
    seams_.dialogs.information(this, QStringLiteral("TEST RESULT"), text);
    history();
}

void App::history() {
    clear();

    auto* main_layout = static_cast<QVBoxLayout*>(main_->layout());
    auto* heading = new QLabel(QStringLiteral("Student Result History"), main_);
    heading->setObjectName(QStringLiteral("history"));
    heading->setStyleSheet(
        theme::label_css(theme::TITLE_FG, theme::WINDOW_BG, theme::HISTORY_TITLE_FONT));
    auto* heading_row = new QHBoxLayout();
    heading_row->setContentsMargins(28, 20, 0, 20);
    heading_row->addWidget(heading);
    heading_row->addStretch(1);
    main_layout->addLayout(heading_row);

    std::optional<storage::ResultCursor> cursor;
    try {
        cursor.emplace(db_->list_cursor());
    } catch (const std::exception&) {
        // An unreadable history shows its headings and no rows.
    }

    auto* holder = new QWidget(main_);
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(22, 5, 22, 5);
    auto* table = new QTableView(holder);
    table->setObjectName(QStringLiteral("history_table"));
    auto* model = new HistoryModel(std::move(cursor), table);
    table->setModel(model);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setSectionsClickable(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (int column = 0; column < HistoryModel::COLUMNS; ++column) {
        table->setColumnWidth(column, HistoryModel::column_width(column));
    }
    table->setSortingEnabled(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    new FitColumns(table);
    hl->addWidget(table);
    main_layout->addWidget(holder, 1);
}

}  // namespace keyvora::ui
