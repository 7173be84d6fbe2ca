import { createContext, useContext } from "react";

/**
 * Where floating panels are put in the document. A dialog provides its own box, so a
 * popover opened inside it stays within the dialog's focus trap and scroll lock; the
 * page's default is the body.
 */
export const LayerContainerContext = createContext<HTMLElement | null>(null);

export function useLayerContainer(): HTMLElement | null {
  return useContext(LayerContainerContext);
}
