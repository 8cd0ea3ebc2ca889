import type { FrameModel } from './frameModel';
import { ContentArea } from './ContentArea';
import { NavBar } from './NavBar';
import './Frame.css';

/** The page: the navigation bar over the content area. */
export function App({ model }: { model: FrameModel }) {
  return (
    <div class="frame">
      <NavBar model={model} />
      <ContentArea model={model} />
    </div>
  );
}
