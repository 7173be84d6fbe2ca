import { useState } from "react";
import { CATEGORY_NAME_LIMIT, libraryActions } from "../../app/library";
import { Button, Modal } from "../../ui";

export interface CategoryDialogProps {
  /** The custom category to rename; absent for a new one. */
  readonly from?: string;
  readonly onClose: () => void;
}

/** Creates a custom category or renames one. */
export function CategoryDialog({ from, onClose }: CategoryDialogProps) {
  const [name, setName] = useState(from ?? "");
  const ready = name.trim() !== "";
  const save = () => {
    if (!ready) return;
    if (from === undefined) libraryActions.addCategory(name);
    else libraryActions.renameCategory(from, name);
    onClose();
  };
  return (
    <Modal
      title={from === undefined ? "New category" : "Rename category"}
      onClose={onClose}
      footer={
        <>
          <Button onClick={onClose}>Cancel</Button>
          <Button variant="primary" disabled={!ready} onClick={save}>
            {from === undefined ? "Create" : "Rename"}
          </Button>
        </>
      }
    >
      <input
        className="text-input category-name"
        aria-label="Category name"
        placeholder="Category name"
        maxLength={CATEGORY_NAME_LIMIT}
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") save();
        }}
      />
      {from === undefined && <p className="hint">Move crosshairs into it with the Category field in the side panel.</p>}
    </Modal>
  );
}
