// What a carousel tells its owner: the item nearest the centre changed.
#pragma once

class GCarouselView;

class IGCarauselDelegate {
public:
    virtual ~IGCarauselDelegate() = default;
    virtual void OnCenterIndexChange(GCarouselView& carousel, int index) = 0;
};
