export function OverlayPage() {
  return <canvas className="overlay-canvas" />;
}
