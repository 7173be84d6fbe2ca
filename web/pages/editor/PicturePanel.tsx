import { AlertTriangle, ImagePlus } from "lucide-react";
import { useLayoutEffect, useReducer } from "react";
import { isDesktop } from "../../model/bridge";
import type { CrosshairLayer } from "../../model/crosshair";
import { isAnimatedPicture, onPictureCacheChange, pictureNaturalSize, pictureRefusal } from "../../model/pictures";
import { Button, Pill } from "../../ui";
import type { LayerPatch } from "./handles";
import { PICTURE_SIZES, pictureSizeMatches, pictureSizeScale, shownPictureSize } from "./layerProps";

export interface PicturePanelProps {
  readonly layer: CrosshairLayer;
  readonly begin: () => void;
  readonly patch: (patch: LayerPatch) => void;
  readonly onPicture: () => void;
}

/** The picture of a picture layer: choose or replace it, its size, and quick sizes. */
export function PicturePanel({ layer, begin, patch, onPicture }: PicturePanelProps) {
  // The natural size is known only once the picture has loaded. Listening starts before
  // any task can run, so a picture that loads at once is not missed.
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useLayoutEffect(() => onPictureCacheChange(redraw), []);
  const natural = layer.image ? pictureNaturalSize(layer.image) : undefined;
  const refused = pictureRefusal(layer.image);
  const shown = natural ? shownPictureSize(natural, layer.scale) : 0;

  return (
    <div className="picture-panel">
      <Button small icon={ImagePlus} className="wide" disabled={!isDesktop} onClick={onPicture}>
        {layer.image ? "Replace picture…" : "Choose picture…"}
      </Button>
      {refused && (
        <p className="picture-refused" role="alert">
          <AlertTriangle aria-hidden size={14} />
          This picture isn't shown. {refused}
        </p>
      )}
      {natural && (
        <>
          <p className="hint">
            {natural.w} × {natural.h} px{isAnimatedPicture(layer.image) ? " · animated" : ""} · shown at {shown} px. Tip:
            drop or paste (Ctrl+V) a picture onto the canvas to add another.
          </p>
          <div className="props-row">
            {PICTURE_SIZES.map((size) => (
              <Pill
                key={size}
                on={pictureSizeMatches(shown, size)}
                onClick={() => {
                  begin();
                  patch({ scale: pictureSizeScale(natural, size) });
                }}
              >
                {size} px
              </Pill>
            ))}
          </div>
        </>
      )}
    </div>
  );
}
