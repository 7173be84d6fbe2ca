import { EmptyPage } from "../../app/EmptyPage";

export function FeedbackPage() {
  return <EmptyPage label="Feedback" />;
}
