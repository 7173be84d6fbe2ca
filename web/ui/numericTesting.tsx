import { useState, type ComponentType } from "react";
import { render } from "@testing-library/react";
import type { NumericProps } from "./numeric";

/**
 * Renders a numeric control that keeps its own value, recording "begin" and
 * "change <value>" in order.
 */
export function renderNumeric<P extends NumericProps>(
  Control: ComponentType<P>,
  props: Omit<P, "onChange" | "onBegin">,
): { calls: string[] } {
  const calls: string[] = [];
  function Host() {
    const [value, setValue] = useState(props.value);
    const control = {
      ...props,
      value,
      onBegin: () => calls.push("begin"),
      onChange: (next: number) => {
        calls.push(`change ${next}`);
        setValue(next);
      },
    } as unknown as P;
    return <Control {...control} />;
  }
  render(<Host />);
  return { calls };
}
