// What a carousel tells its owner: the item nearest the centre changed.
// Names fixed by the game's design (keep them letter for letter): IGCarauselDelegate, OnCenterIndexChange.
#pragma once

class GCarouselView;

class IGCarauselDelegate {
public:
    virtual ~IGCarauselDelegate() = default;
    virtual void OnCenterIndexChange(GCarouselView& carousel, int index) = 0;
};
