/*
 * Presents a painted heat map to assistive technology as a table of cells, with values, positions
 * and cursor read live from a HeatmapCellSource. The table creates cell and header interfaces on
 * first request, registers them with Qt's accessibility cache and keeps their ids, so later
 * requests return the same objects. Cells and headers point back to the table and ask it for the
 * source, the descriptions and their validity. When told that the cursor moved,
 * notifyHeatmapCursor fetches the cell through the table and sends the selection and focus events.
 */
#include "views/widgets/heatmap_accessible.h"

#include "core/localization/app_localizations.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int cellCount = HeatmapCellSource::gridSize * HeatmapCellSource::gridSize;
// Top of the scale the bands are cut from; heatmapBandKey clamps values to 0..4095 before it picks
// a stop.
constexpr int scaleMax = 4095;

class HeatmapTable;

// A row's or a column's header: "Row 2", "Column 4". Not a child of the table (the cells are),
// but what each cell names as its row and column headers.
class HeatmapHeader final : public QAccessibleInterface
{
public:
    HeatmapHeader(HeatmapTable *table, bool row, int index)
        : m_table(table)
        , m_row(row)
        , m_index(index)
    {}

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override
    {
        return m_row ? QAccessible::RowHeader : QAccessible::ColumnHeader;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

private:
    // Not owned: the table deletes its headers in its own destructor, so a registered header does
    // not outlive it.
    HeatmapTable *m_table;
    bool m_row;
    int m_index;
};

// One cell: a read-only table cell whose name says where it is, its value and its band.
class HeatmapCell final : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    HeatmapCell(HeatmapTable *table, int index)
        : m_table(table)
        , m_index(index)
    {}

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // With two interface bases, the cast must yield the address of the table cell part.
        // Passing plain this through the void pointer would hand Qt the wrong base.
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface *>(this)
                   : nullptr;
    }

    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    // Cells are numbered row by row, from 0: index 10 is column 10 % 8 = 2 in row 10 / 8 = 1.
    int columnIndex() const override { return m_index % HeatmapCellSource::gridSize; }
    int rowIndex() const override { return m_index / HeatmapCellSource::gridSize; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override;

private:
    HeatmapTable *m_table;
    int m_index;
};

class HeatmapTable final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    HeatmapTable(QWidget *widget, const HeatmapCellSource *source)
        : QAccessibleWidget(widget, QAccessible::Table)
        , m_source(source)
    {
        // Id 0 marks an interface that has not been created yet. child() and header() fill the
        // slots on demand, and the destructor skips those still at 0.
        m_cellIds.fill(0);
        m_headerIds.fill(0);
    }

    // Cells and headers hold a plain pointer to this table, so they have to go when it goes; one
    // left in the cache would call into a destroyed table.
    ~HeatmapTable() override
    {
        // The cells belong to no QObject, so the accessibility cache would never free them.
        for (QAccessible::Id id : m_cellIds) {
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
        }
        for (QAccessible::Id id : m_headerIds) {
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
        }
    }

    // Rows first, then columns.
    QAccessibleInterface *header(bool row, int index) const
    {
        // A reference, so that the registration below stores the new id in the array. Row headers
        // take slots 0 to 7 and column headers 8 to 15: column 3 is slot 8 + 3 = 11. The index
        // must be 0 to 7, as it is not checked here.
        QAccessible::Id &id = m_headerIds[size_t((row ? 0 : HeatmapCellSource::gridSize) + index)];
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(
                new HeatmapHeader(const_cast<HeatmapTable *>(this), row, index));
        return QAccessible::accessibleInterface(id);
    }

    // Null once the widget is gone. The source is the same object as the widget, so it must not be
    // read after that; cells then answer with empty text, an empty rectangle and no selection.
    const HeatmapCellSource *source() const { return isValid() ? m_source : nullptr; }

    int childCount() const override { return cellCount; }
    QAccessibleInterface *child(int index) const override
    {
        // Guards the id array below: only 0 to 63 are cells, and callers such as
        // notifyHeatmapCursor rely on null for the rest.
        if (index < 0 || index >= cellCount)
            return nullptr;
        QAccessible::Id &id = m_cellIds[size_t(index)];
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(
                new HeatmapCell(const_cast<HeatmapTable *>(this), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Headers offer no table cell interface and so end at -1, as does a cell of another table.
        // A cell's index is rebuilt from its position: row 1, column 2 gives 1 * 8 + 2 = 10.
        if (const QAccessibleTableCellInterface *cell
            = const_cast<QAccessibleInterface *>(child)->tableCellInterface()) {
            if (cell->table() == this)
                return cell->rowIndex() * HeatmapCellSource::gridSize + cell->columnIndex();
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Hit test in screen coordinates, cell by cell; a point inside no cell's rectangle gives
        // null.
        for (int i = 0; m_source && i < cellCount; ++i) {
            if (m_source->cellScreenRect(i).contains(x, y))
                return child(i);
        }
        return nullptr;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        return child(row * HeatmapCellSource::gridSize + column);
    }
    // The cell under the keyboard cursor counts as the selection, so there is at most one, and
    // whole rows and columns are reported as never selected.
    int selectedCellCount() const override { return cursorCell() ? 1 : 0; }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        if (QAccessibleInterface *cell = cursorCell())
            return {cell};
        return {};
    }
    QAccessibleInterface *cursorCell() const
    {
        // -1 stands for no readable source. Any index outside the grid is treated the same way, as
        // no cursor cell.
        const int index = m_source && isValid() ? m_source->cursorIndex() : -1;
        return index >= 0 && index < cellCount ? child(index) : nullptr;
    }
    QString columnDescription(int column) const override
    {
        if (!m_source)
            return {};
        // Indexes count from 0 but people hear numbers from 1, so column 0 is described as column
        // 1; rowDescription does the same.
        return m_source->cellLocalizations().text(QStringLiteral("a11y_heatmap_column"),
                                                  {{QStringLiteral("column"), column + 1}});
    }
    QString rowDescription(int row) const override
    {
        if (!m_source)
            return {};
        return m_source->cellLocalizations().text(QStringLiteral("a11y_heatmap_row"),
                                                  {{QStringLiteral("row"), row + 1}});
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return HeatmapCellSource::gridSize; }
    int rowCount() const override { return HeatmapCellSource::gridSize; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

private:
    const HeatmapCellSource *m_source;
    // Mutable because Qt's const lookups, child() among them, create the interfaces lazily and
    // must record their ids.
    mutable std::array<QAccessible::Id, cellCount> m_cellIds;
    mutable std::array<QAccessible::Id, 2 * HeatmapCellSource::gridSize> m_headerIds;
};

bool HeatmapHeader::isValid() const
{
    return m_table->isValid();
}

QAccessibleInterface *HeatmapHeader::parent() const
{
    return m_table;
}

QString HeatmapHeader::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name)
        return {};
    return m_row ? m_table->rowDescription(m_index) : m_table->columnDescription(m_index);
}

QAccessible::State HeatmapCell::state() const
{
    QAccessible::State s;
    s.readOnly = true;
    s.focusable = true;
    s.selectable = true;
    const HeatmapCellSource *source = m_table->source();
    // A missing source makes onCursor false, which also keeps the focus test below from
    // dereferencing null. The cursor's cell stays selected when the map loses the focus, but is
    // focused only while the map has it.
    const bool onCursor = source && source->cursorIndex() == m_index;
    s.selected = onCursor;
    s.focused = onCursor && source->hasCursorFocus();
    return s;
}

bool HeatmapCell::isSelected() const
{
    const HeatmapCellSource *source = m_table->source();
    return source && source->cursorIndex() == m_index;
}

QList<QAccessibleInterface *> HeatmapCell::columnHeaderCells() const
{
    // The false asks for a column header, the true in rowHeaderCells for a row header; both come
    // from the table's cache, so cells of one column share one header object.
    return {m_table->header(false, columnIndex())};
}

QList<QAccessibleInterface *> HeatmapCell::rowHeaderCells() const
{
    return {m_table->header(true, rowIndex())};
}

bool HeatmapCell::isValid() const
{
    return m_table->isValid();
}

QAccessibleInterface *HeatmapCell::parent() const
{
    return m_table;
}

QAccessibleInterface *HeatmapCell::table() const
{
    return m_table;
}

QString HeatmapCell::text(QAccessible::Text t) const
{
    const HeatmapCellSource *source = m_table->source();
    if (!source)
        return {};
    switch (t) {
    case QAccessible::Name:
        return heatmapCellText(*source, m_index);
    case QAccessible::Value:
        return QString::number(source->cellValue(m_index));
    case QAccessible::Description:
        return source->cellLocalizations().text(heatmapBandKey(source->cellValue(m_index)));
    default:
        return {};
    }
}

QRect HeatmapCell::rect() const
{
    const HeatmapCellSource *source = m_table->source();
    return source ? source->cellScreenRect(m_index) : QRect();
}

} // namespace

QString heatmapBandKey(int value)
{
    // Clamping keeps the stop within 0 to 4, so that an out-of-range reading still maps to one of
    // the five keys.
    const double x = double(std::clamp(value, 0, scaleMax)) / scaleMax;
    // Rounds to the nearest stop, so the end bands are half as wide as the others: 511 gives 0.499
    // and stop 0, 512 gives 0.5001 and stop 1, and 4095 gives stop 4.
    const int stop = int(std::lround(x * 4));
    return QStringLiteral("a11y_band_%1").arg(stop);
}

QString heatmapCellText(const HeatmapCellSource &source, int index)
{
    // The band name is looked up first and then inserted into the cell's sentence, both from the
    // same catalog. Index 10 with value 2048 is read as row 2, column 3, with the band of key
    // a11y_band_2.
    const AppLocalizations &l10n = source.cellLocalizations();
    const int value = source.cellValue(index);
    return l10n.text(QStringLiteral("a11y_heatmap_cell"),
                     {{QStringLiteral("row"), index / HeatmapCellSource::gridSize + 1},
                      {QStringLiteral("column"), index % HeatmapCellSource::gridSize + 1},
                      {QStringLiteral("value"), value},
                      {QStringLiteral("band"), l10n.text(heatmapBandKey(value))}});
}

void notifyHeatmapCursor(QWidget *widget, int index, bool focused)
{
    // Without an active accessibility client there is nobody to tell, and leaving here avoids
    // creating interfaces for nothing.
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(widget);
    // child() creates the cell on first use and returns null for an index outside the grid, in
    // which case no event is sent.
    QAccessibleInterface *cell = table ? table->child(index) : nullptr;
    if (!cell)
        return;
    QAccessibleEvent selection(cell, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
    // Selection is announced either way, but a focus event without the map having focus would
    // contradict the cell's own state().
    if (focused) {
        QAccessibleEvent focus(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

QAccessibleInterface *createHeatmapAccessible(QWidget *widget, const HeatmapCellSource *source)
{
    return new HeatmapTable(widget, source);
}
