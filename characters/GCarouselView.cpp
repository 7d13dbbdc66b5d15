/*
 * Shows a long list with a few recycled cells. Each scroll position raised by the base view
 * reaches UpdatePosition, which works out the visible items, makes cells until there are enough,
 * and has the data source fill and place them. Cells stay in m_Cells once made and are found by
 * item index modulo their number, in the layout pass and the hiding pass alike.
 */
#include "characters/GCarouselView.h"

#include <cmath>

#include "run/Player.h"

void GCarouselView::OnCreated() {
    if (m_CellBase) m_CellBase->SetVisible(false);
    if (m_HandleObject) {
        m_DataSource = m_HandleObject->GetComponent<IGCarauselDataSource>();
        m_Delegate = m_HandleObject->GetComponent<IGCarauselDelegate>();
    }
    if (m_DataSource) SetDataCount(m_DataSource->NumberOfCell(*this));
    OnUpdatePosition.Add([this](float p) { UpdatePosition(p); });
    OnCenterItemChange.Add([this](int index) {
        if (m_Delegate) m_Delegate->OnCenterIndexChange(*this, index);
    });
}

void GCarouselView::OnDisabled() {
    for (PlayerSkinCell* cell : m_Cells) {
        cell->SetVisible(false);
        if (m_DataSource) m_DataSource->ClearCell(*this, *cell);
    }
}

int GCarouselView::GetLoopIndex(int index, int length) {
    if (length == 0) return index;
    // Adding 1 before the remainder makes negative multiples of the length come out right: with
    // length 5, -1 gives 4 + 0 = 4 and -5 gives 4 - 4 = 0.
    if (index < 0) return (length - 1) + (index + 1) % length;
    if (index > length - 1) return index % length;
    return index;
}

void GCarouselView::UpdatePosition(float position) {
    m_CurrentPosition = position;
    if (!m_DataSource || !(m_CellInterval > 0)) return;
    const float p = position - m_CellOffset / m_CellInterval;
    // p is the fractional item index at track position 0, so first is the first item at or past
    // it. With interval 0.25, offset 0.5 and position 9.5, p is 7.5 and items 8 to 11 stand at
    // 0.125 to 0.875.
    const int first = static_cast<int>(std::ceil(p));
    const float start = (static_cast<float>(first) - p) * m_CellInterval;
    int slots = 0;
    while (start + static_cast<float>(slots) * m_CellInterval <= 1) ++slots;
    while (static_cast<int>(m_Cells.size()) < slots) {
        PlayerSkinCell* cell = CreateCell();
        if (!cell) return;
        m_Cells.push_back(cell);
    }
    const int count = static_cast<int>(m_Cells.size());
    for (int i = 0; i < slots; ++i) {
        const float pos = start + static_cast<float>(i) * m_CellInterval;
        const int dataIndex = first + i;
        PlayerSkinCell& cell = *m_Cells[static_cast<std::size_t>(GetLoopIndex(dataIndex, count))];
        UpdateCellForIndex(cell, dataIndex);
        if (cell.gameObject().activeSelf()) m_DataSource->UpdateCellPosition(*this, cell, pos);
    }
    // The slot count changes with the position. Position 9 needs five cells but 9.5 only four, so
    // there item 12's cell, 12 % 5 = 2, is hidden.
    for (int i = slots; i < count; ++i)
        m_Cells[static_cast<std::size_t>(GetLoopIndex(first + i, count))]->SetVisible(false);
}

void GCarouselView::UpdateCellForIndex(PlayerSkinCell& cell, int dataIndex) {
    const int n = m_DataSource->NumberOfCell(*this);
    if (m_Loop) {
        dataIndex = GetLoopIndex(dataIndex, n);
    } else if (dataIndex < 0 || dataIndex > n - 1) {
        cell.SetVisible(false);
        return;
    }
    cell.SetVisible(true);
    m_DataSource->UpdateCellContent(*this, cell, dataIndex);
}

PlayerSkinCell* GCarouselView::CreateCell() {
    if (!m_CellTemplate || !m_CellBase) return nullptr;
    sb::GameObject& go = world().Instantiate(*m_CellTemplate);
    go.transform().SetParent(m_CellBase->transform().parent(), true);
    PlayerSkinCell* cell = go.GetComponent<PlayerSkinCell>();
    if (cell) cell->SetVisible(false);
    return cell;
}

Player* GCarouselView::GetPlayerByID(int index) const {
    if (m_Cells.empty()) return nullptr;
    return m_Cells[static_cast<std::size_t>(index) % m_Cells.size()]->playerComponent();
}
