"""quelmaro: correspondence analysis of tables of any size (quelmaro.CA) and
multiple correspondence analysis of questionnaires (quelmaro.MCA), in
scikit-learn's estimator convention, on pandas, NumPy and SciPy sparse data,
over the quelmaro library's double-precision sparse engine."""
from ._frames import QuelmaroWarning
from .ca import CA
from .mca import MCA

__all__ = ["CA", "MCA", "QuelmaroWarning"]
__version__ = "1.0.0"
