/** The body of a page whose content is not built yet. */
export function EmptyPage({ label }: { readonly label: string }) {
  return <section className="page" aria-label={label} />;
}
