// A scroll view that lays a small, reused set of cells along a track for the current position:
// item k stands at track position (k - position) * m_CellInterval + m_CellOffset, and item k is
// bound to cell k modulo the number of cells, so a cell leaving one end of the track comes back
// for the item entering at the other. What a cell shows and where it stands is asked of the data
// source; the centred item is told to the delegate; both live on `m_HandleObject`.
// Names fixed by the game's design (keep them letter for letter): GCarouselView, GScrollView, m_CellInterval,
// m_CellOffset, m_Loop, m_CellBase, m_HandleObject, Init, UpdateContents, UpdatePosition, m_CurrentPosition,
// GetPlayerByID, GetLoopIndex, CreateCell, UpdateCellForIndex, cells, m_Cells, m_DataSource, m_Delegate.
#pragma once

#include <vector>

#include "characters/GScrollView.h"
#include "characters/IGCarauselDataSource.h"
#include "characters/IGCarauselDelegate.h"
#include "characters/PlayerSkinCell.h"

class Player;

class GCarouselView : public GScrollView {
public:
    // Editor settings.
    float m_CellInterval = 0.25f;  // must be > 0
    float m_CellOffset = 0.5f;
    bool m_Loop = false;
    PlayerSkinCell* m_CellBase = nullptr;
    // The template the cell in the scene was made from: a new cell is another instance of it,
    // given the scene cell's parent.
    const sb::Template* m_CellTemplate = nullptr;
    sb::GameObject* m_HandleObject = nullptr;

    void Init() { UpdateContents(); }
    void UpdateContents() { UpdatePosition(m_CurrentPosition); }
    // Lays the cells out for a scroll position.
    void UpdatePosition(float position);
    Player* GetPlayerByID(int index) const;
    static int GetLoopIndex(int index, int length);
    PlayerSkinCell* CreateCell();
    void UpdateCellForIndex(PlayerSkinCell& cell, int dataIndex);

    float currentPosition() const { return m_CurrentPosition; }
    const std::vector<PlayerSkinCell*>& cells() const { return m_Cells; }

protected:
    void OnCreated() override;
    void OnDisabled() override;

private:
    IGCarauselDataSource* m_DataSource = nullptr;
    IGCarauselDelegate* m_Delegate = nullptr;
    float m_CurrentPosition = 0;
    std::vector<PlayerSkinCell*> m_Cells;
};
