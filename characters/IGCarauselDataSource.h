// What a carousel asks of its owner: how many items there are, and what a cell shows and where.
// Names fixed by the game's design (keep them letter for letter): IGCarauselDataSource, NumberOfCell, ClearCell,
// UpdateCellPosition, UpdateCellContent.
#pragma once

class GCarouselView;
class GCarouselViewCell;

class IGCarauselDataSource {
public:
    virtual ~IGCarauselDataSource() = default;
    virtual int NumberOfCell(GCarouselView& carousel) = 0;
    // The cell is put away: release what it shows.
    virtual void ClearCell(GCarouselView& carousel, GCarouselViewCell& cell) = 0;
    // Place the cell at normalised track position `pos`.
    virtual void UpdateCellPosition(GCarouselView& carousel, GCarouselViewCell& cell, float pos) = 0;
    // Make the cell show item `index`.
    virtual void UpdateCellContent(GCarouselView& carousel, GCarouselViewCell& cell, int index) = 0;
};
