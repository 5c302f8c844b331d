// The blend-mode pass: one picture (texture 1, "blend") laid over another (texture 0, "base") in
// one of the 22 blend modes at an opacity, into the bound framebuffer. It holds two programs per
// mode, one that treats the upper picture as opaque and one that lets the base show through where
// the upper picture is transparent. Vivid Light, Linear Light, Pin Light and Hard Mix have names
// but draw like Normal, as they always have; stored sets that name them keep looking the same.
//
// Made once by the render stages through the built-in unit table and kept for the life of the GL
// context; built, drawn and freed on the thread that drives the renderer, with its context current.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "effects/BlendModeNames.h"
#include "render/BlendModeUnit.h"
#include "kit/GLSLUtils.h"

namespace prasket {

class GLSLBlendModeUnit : public BlendModeUnit {
public:
    // Builds the 44 programs; one that fails is logged and leaves its mode undrawn in that variant.
    GLSLBlendModeUnit();
    ~GLSLBlendModeUnit() override;
    GLSLBlendModeUnit(const GLSLBlendModeUnit&) = delete;
    GLSLBlendModeUnit& operator=(const GLSLBlendModeUnit&) = delete;

    // Output rgb = f(base, blend) x opacity + base x (1 - opacity), alpha 1.
    void renderBlendMode(uint32_t blendMode, float opacity, const TextureInfo* texture0, const TextureInfo* texture1,
                         Rect textureRect) override;
    // The same mixed with the base again by the upper picture's alpha.
    void renderBlendModeRespectAlpha(uint32_t blendMode, float opacity, const TextureInfo* texture0,
                                     const TextureInfo* texture1, Rect textureRect) override;

    // Whether the mode's program of that variant was built.
    bool hasProgram(uint32_t blendMode, bool respectAlpha) const;

private:
    struct BlendModeInfo {
        GLSLAttributes shaderAttributes{nullptr, nullptr, 0};
        GLint uniformLoc = -1;  // "opacity"
    };
    using Programs = std::array<std::optional<BlendModeInfo>, kBlendModeCount>;

    static std::string fragmentSource(uint32_t blendMode, bool respectAlpha);
    static std::optional<BlendModeInfo> buildProgram(uint32_t blendMode, bool respectAlpha);
    static void render(const Programs& programs, uint32_t blendMode, float opacity, const TextureInfo* texture0,
                       const TextureInfo* texture1, const Rect& textureRect);

    Programs _blendModeInfo;
    Programs _blendModeRespectAlphaInfo;
};

}  // namespace prasket
